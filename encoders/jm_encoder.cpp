/*
 * Builds the command line for the JM program, which is steered by -p Name=value settings. The
 * encoder's own settings come from a configuration file if one is named, otherwise from the
 * preference table; the pipe, output, bitrate and picture settings follow in both cases. Prepare
 * leaves the result in commandTemplate with its placeholders unfilled.
 */
#include "encoders/jm_encoder.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

namespace {

// Each row pairs a preference with the JM setting text for it. The null row ends the table and has
// to stay last.
const PrefOption kTableJ[] = {
    {"videoenc.jm.profile", "ProfileIDC=66|ProfileIDC=77|ProfileIDC=88|ProfileIDC=100"},
    {"videoenc.jm.level", "LevelIDC="},
    {"videoenc.jm.subpel", "DisableSubpelME=1|DisableSubpelME=0"},
    {"videoenc.jm.bframes", "NumberBFrames="},
    {"videoenc.jm.cabac", "SymbolMode=0|SymbolMode=1"},
    {"videoenc.jm.PSliceSkip", "PSliceSkip=1"},
    {"videoenc.jm.Intra4x4", "DisableIntra4x4=1|DisableIntra4x4=0"},
    {"videoenc.jm.Intra16x16", "DisableIntra16x16=1|DisableIntra16x16=0"},
    {"videoenc.jm.8x8", "Transform8x8Mode="},
    {"videoenc.jm.PicInterlace", "PicInterlace="},
    {"videoenc.jm.WeightedPrediction", "WeightedPrediction="},
    {"videoenc.jm.UseWeightedReferenceME", "UseWeightedReferenceME=1"},
    {"videoenc.jm.EarlySkipEnable", "EarlySkipEnable=1"},
    {"videoenc.jm.SelectiveIntraEnable", "SelectiveIntraEnable=1"},
    {"videoenc.jm.SearchMode", "SearchMode="},
    {"videoenc.jm.SearchRange", "SearchRange="},
    {"videoenc.jm.ref", "NumberReferenceFrames="},
    {"videoenc.jm.options", ""},
    {nullptr, nullptr},
};

}  // namespace

CJMEnc::CJMEnc() {
    flags = VideoEncVideoOnly | VideoEncNoConsole;
    extension = "264";
}

std::string CJMEnc::GetVersionInfo(Task*) {
    return GetToolOutput(GetPrefString("videoenc.jm.path"), "--version", nullptr, nullptr);
}

bool CJMEnc::Prepare(TranscodeJob* job) {
    // JM runs a single pass here, so a job at pass 2 or above is refused.
    if (!job || job->pass >= 2) return false;
    std::string cmd = QuoteArgument(GetPrefString("videoenc.jm.path"));
    const char* defaults = GetPrefString("videoenc.jm.def");
    if (defaults && *defaults) cmd += " -d " + QuotedValue(defaults);
    const char* config = GetPrefString("videoenc.jm.cfg");
    // A configuration file replaces the whole table: while one is set, the preferences listed in
    // kTableJ have no effect on the command.
    if (config && *config)
        cmd += " -f " + QuotedValue(config);
    else
        cmd += ThePrefs().BuildOptions(kTableJ, " -p ");
    // The inherited read end, named as a path the program can open.
    cmd += " -p InputFile=/dev/fd/" + FormatInt(childVideoIn) +
           " -p OutputFile=\"$(DestFile)\" -p Bitrate=$(VideoBitrate*1K)";
    if (videoFormat) {
        const std::string width = FormatInt(videoFormat->width), height = FormatInt(videoFormat->height);
        const double rate = static_cast<double>(videoFormat->fpsNum) / videoFormat->fpsDen;
        int64_t frames = videoFormat->frameCount;
        // A count of 0 means the length is unknown, so it is worked out from the duration, the
        // job's first and then the task's.
        if (frames == 0) {
            int64_t ms = job->duration ? job->duration : (job->task ? job->task->duration : 0);
            // The duration is rounded up to whole seconds before the rate is applied. At 25 frames
            // per second, 10000 ms gives 10 seconds and 250 frames, and 10001 ms gives 11 seconds
            // and 275. A duration of 0 still counts as one second, because -1 / 1000 is 0 in
            // integer division.
            frames = static_cast<int64_t>(((ms - 1) / 1000 + 1) * rate);
        }
        // Source and output sizes are the same, so JM is asked for no scaling.
        cmd += " -p SourceWidth=" + width + " -p SourceHeight=" + height + " -p OutputWidth=" + width +
               " -p OutputHeight=" + height + " -p FrameRate=" + FormatGeneral(rate) +
               " -p FramesToBeEncoded=" + FormatInt(frames);
    }
    commandTemplate = cmd;
    return true;
}
