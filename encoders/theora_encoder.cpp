/*
 * Builds the command line of the Theora example encoder and reads bitrates back from its status
 * output. Prepare accepts only single-pass jobs in colour space 0, and names each input either as
 * a pipe or as a file placeholder. The sound's WAV header travels through the same WriteAudio as
 * its samples, so it has to be sent first.
 */
#include "encoders/theora_encoder.h"

#include "core/job/transcode_job.h"
#include "core/media/wav_header.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tools/encoder.h"
#include "encoders/command_encoder.h"
#include "encoders/console_figures.h"
#include "kzcommon/value_utils.h"

CTheoraEncoder::CTheoraEncoder() {
    flags = VideoEncConsoleStderr | VideoEncAudioPipe | VideoEncReportsBitrate | VideoEncAudioInOutput;
    framing = kFramingY4m;
    extension = "ogg";
}

std::string CTheoraEncoder::GetVersionInfo(Task*) {
    return GetToolOutput(GetPrefString("videoenc.theora.path"), nullptr, nullptr, nullptr);
}

bool CTheoraEncoder::Prepare(TranscodeJob* job) {
    if (!job || job->passes >= 2) return false;
    if (job->colorSpace != 0) return RefusePrepare(job, "csp_incompatible");
    std::string cmd = QuotedValue(GetPrefString("videoenc.theora.path")) + " -o \"$(DestFile)\"";
    // The preference counts in tenths of the tool's scale: 55 becomes 5.5.
    if (GetPrefInt("overall.video.mode") == 1)
        cmd += " --video-quality " + FormatDouble(GetPrefInt("overall.video.quality") / 10.0);
    else
        cmd += " --video-rate-target $(VideoBitrate)";
    // The sound comes resampled by the job: the tool has no rate option of its own.
    if (!audioSeparate) {
        // A nonzero mode asks for a bitrate, zero for a quality. The quality is mapped linearly so
        // that 0 gives -1, 500 gives 4.5 and 1000 gives 10.
        if (GetPrefInt("audioenc.vorbis.mode"))
            cmd += " --audio-rate-target " + FormatInt(GetPrefInt("audioenc.vorbis.bitrate"));
        else
            cmd += " --audio-quality " + FormatDouble((GetPrefInt("audioenc.vorbis.quality") * 11 - 1000) / 1000.0);
        // The tool opens its inputs by path, so an inherited pipe is named through /dev/fd with
        // the descriptor's number in the child process.
        cmd += takesAudio ? " /dev/fd/" + FormatInt(childAudioIn) : std::string(" \"$(AudioFile)\"");
    }
    cmd += takesVideo ? " /dev/fd/" + FormatInt(childVideoIn) : std::string(" \"$(SourceFile)\"");
    const std::string extra = GetPrefString("videoenc.theora.options");
    if (!extra.empty()) cmd += " " + extra;
    commandTemplate = cmd;
    return true;
}

bool CTheoraEncoder::WriteAudioHeader(const WavHeader& header) {
    return WriteAudio(&header, static_cast<int>(sizeof header)) == static_cast<int>(sizeof header);
}

void CTheoraEncoder::ParseOutput(const char* text, int length, VideoProgress* statistics) {
    if (!statistics) return;
    int bitrate = 0;
    // A figure that is missing or not positive leaves the last known bitrate in place.
    if (ReadStatusFigure(text, length, "audio: ", &bitrate) && bitrate > 0) statistics->audioBitrate = bitrate;
    bitrate = 0;
    if (ReadStatusFigure(text, length, "video: ", &bitrate) && bitrate > 0) statistics->videoBitrate = bitrate;
}
