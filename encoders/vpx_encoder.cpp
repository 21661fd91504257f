/*
 * Builds the vpxenc command line for a VP8 encode from the preferences and the job. Prepare leaves
 * its text in commandTemplate, with placeholders such as $(VideoBitrate) and $(DestFile) still in
 * it. The text depends on job->pass, so each pass of a two-pass encode needs a Prepare of its own.
 */
#include "encoders/vpx_encoder.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/job/transcode_job.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

namespace {

// The table is handed over without a length, so the null pair must stay last.
const PrefOption kTableV[] = {
    {"videoenc.vpxenc.quality", "--best|--good|--rt"},
    {"videoenc.vpxenc.boost", "--cpu-used="},
    {"videoenc.vpxenc.profile", "--profile="},
    {"videoenc.vpxenc.minq", "--min-q="},
    {"videoenc.vpxenc.maxq", "--max-q="},
    {"videoenc.vpxenc.keyint", "--kf-max-dist="},
    {"videoenc.vpxenc.errorResilient", "|--error-resilient=1"},
    {"videoenc.vpxenc.autoAltRef", "--auto-alt-ref=1"},
    {"videoenc.vpxenc.arnrMaxFrames", "--arnr-maxframes="},
    {"videoenc.vpxenc.arnrStrength", "--arnr-strength="},
    {"videoenc.vpxenc.lagFrames", "--lag-in-frames="},
    {"videoenc.vpxenc.sharpness", "--sharpness="},
    {"videoenc.vpxenc.nr", "--noise-sensitivity="},
    {"videoenc.vpxenc.options", ""},
    {nullptr, nullptr},
};

// vpxenc takes its buffer sizes in milliseconds: the buffer in kbit over the bitrate in kbit/s.
std::string BufferOptions() {
    // The bitrate is the divisor below, so without a positive one no buffer options are given.
    const int bitrate = GetPrefInt("overall.video.bitrate");
    if (bitrate <= 0) return std::string();
    // A buffer of 2000 kbit at 1000 kbit/s gives 2000 ms. The product is formed in 64 bits because
    // a large buffer times 1000 would not fit an int.
    const int64_t ms = static_cast<int64_t>(GetPrefInt("overall.video.bufSize")) * 1000 / bitrate;
    if (ms <= 0) return std::string();
    // The fill is a fraction of the buffer, and the optimal level lies halfway between it and
    // full: 0.5 of 2000 ms gives 1000 ms initial and 1500 ms optimal.
    const double fill = GetPrefFloat("overall.video.bufInit");
    return " --buf-initial-sz=" + FormatInt(static_cast<int64_t>(fill * ms)) +
           " --buf-optimal-sz=" + FormatInt(static_cast<int64_t>((fill + 1) * 0.5 * ms)) + " --buf-sz=" + FormatInt(ms);
}

}  // namespace

CVPXEnc::CVPXEnc() {
    flags = VideoEncVideoOnStdin | VideoEncVideoOnly | VideoEncNoConsole;
    extension = "webm";
}

std::string CVPXEnc::GetVersionInfo(Task*) {
    return GetToolOutput(GetPrefString("videoenc.vpxenc.path"), nullptr, nullptr, "WebM Project");
}

bool CVPXEnc::Prepare(TranscodeJob* job) {
    if (!job) return false;
    const int mode = GetPrefInt("overall.video.mode");
    // The installed vpxenc makes VP9 unless told the codec.
    std::string cmd = QuoteArgument(GetPrefString("videoenc.vpxenc.path")) + " --codec=vp8";
    cmd += takesVideo ? " -" : " \"$(SourceFile)\"";
    // The first of two passes is run for its statistics file, so its picture output is thrown
    // away.
    if (mode == 3 && job->pass == 1)
        cmd += std::string(" -o ") + kNullOutput;
    else
        cmd += " -o \"$(DestFile)\"";
    switch (job->colorSpace) {
        case 0: cmd += " --i420"; break;
        case 1: cmd += " --yv12"; break;
        default: return RefusePrepare(job, "csp_incompatible");
    }
    if (videoFormat)
        cmd += " -w " + FormatInt(videoFormat->width) + " -h " + FormatInt(videoFormat->height) + " --fps=" +
               FormatInt(videoFormat->fpsNum) + "/" + FormatInt(videoFormat->fpsDen);
    switch (mode) {
        case 0: cmd += " -p 1 --end-usage=vbr --target-bitrate=$(VideoBitrate)"; break;
        case 1: cmd += " -p 1 --end-usage=cq"; break;
        case 2: cmd += " -p 1 --end-usage=cbr --target-bitrate=$(VideoBitrate)"; break;
        case 3:
            cmd += " -p 2 --pass=" + FormatInt(job->pass) +
                   " --fpf=\"$(PassLogFile)\" --end-usage=vbr --target-bitrate=$(VideoBitrate)";
            break;
        default: return RefusePrepare(job, "Not supported yet");
    }
    cmd += BufferOptions();
    cmd += ThePrefs().BuildOptionsSpaced(kTableV);
    int threads = GetPrefInt("videoenc.vpxenc.threads");
    // Zero means one thread per processor. If that count is not positive either, the option is
    // left out.
    if (threads == 0) threads = GetEngineHost().processorCount;
    if (threads > 0) cmd += " --threads=" + FormatInt(threads);
    commandTemplate = cmd;
    return true;
}
