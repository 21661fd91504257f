/*
 * Builds the command line for the Intel encoder program from the preferences and the frame format,
 * and names the output extension by codec. Prepare either refuses the job or leaves a finished
 * template in commandTemplate, with the output name and bitrate still as placeholders. Once the
 * program runs, OnStarted sends the lead text down the same pipe the frames take, so it has to go
 * before the first frame.
 */
#include "encoders/intel_encoder.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

namespace {

const PrefOption kTableI[] = {
    {"videoenc.intel.hw", "-hw"},
    {"videoenc.intel.quality", "-u balanced|-u speed|-u quality"},
    {"videoenc.intel.profile", "|-profile baseline|-profile main|-profile high"},
    {"videoenc.intel.level", "-level "},
    {"overall.video.maxrate", "-peakrate "},
    {"videoenc.intel.ref", "-ref "},
    {"videoenc.intel.gop", "-gop "},
    {"videoenc.intel.idr_period", "-idr "},
    {"videoenc.intel.threads", "-t "},
    {"videoenc.intel.d3d", "-d3d"},
    {nullptr, nullptr},
};

constexpr char kMagic[] = "Intel Encoder";

}  // namespace

CIntelEnc::CIntelEnc() {
    flags = VideoEncVideoOnly | VideoEncNoConsole;
    extension = "264";
}

const char* CIntelEnc::GetExtension() {
    switch (GetPrefInt("overall.video.format")) {
        case VideoCodecMpeg2: extension = "m2v"; break;
        case VideoCodecVc1: extension = "asf"; break;
        default: extension = "264"; break;
    }
    return extension.c_str();
}

bool CIntelEnc::Prepare(TranscodeJob* job) {
    // There is no second pass, so pass 2 and above is refused before any command is built.
    if (!job || job->pass >= 2) return false;
    if (job->colorSpace != 0) return RefusePrepare(job, "csp_incompatible");
    std::string cmd = QuoteArgument(GetPrefString("videoenc.intel.path"));
    switch (GetPrefInt("overall.video.format")) {
        case VideoCodecH264: cmd += " h264"; break;
        case VideoCodecMpeg2: cmd += " mpeg2"; break;
        case VideoCodecVc1: cmd += " vc1"; break;
        default: return false;
    }
    // Both accepted modes need a bitrate; any other mode is refused with a reason.
    switch (GetPrefInt("overall.video.mode")) {
        case 0: cmd += " -m 2 -b $(VideoBitrate)"; break;
        case 2: cmd += " -m 1 -b $(VideoBitrate)"; break;
        default: return RefusePrepare(job, "Not supported yet");
    }
    cmd += ThePrefs().BuildOptionsSpaced(kTableI);
    if (appliesVideoFilters && job->task && videoFormat) {
        int32_t width = 0, height = 0;
        job->task->GetOutputSize(&width, &height);
        // A target size is named just when it differs: 1920x1080 frames with a 1280x720 output add
        // -dstw 1280 -dsth 720, while equal sizes add nothing.
        if (width != videoFormat->width || height != videoFormat->height)
            cmd += " -dstw " + FormatInt(width) + " -dsth " + FormatInt(height);
    }
    if (videoFormat) {
        // The cast keeps the fraction of the rate: 30000/1001 in integers would be 29.
        cmd += " -w " + FormatInt(videoFormat->width) + " -h " + FormatInt(videoFormat->height) + " -f " +
               FormatGeneral(static_cast<double>(videoFormat->fpsNum) / videoFormat->fpsDen);
        // Only a field order that is given makes the encode interlaced.
        const int order = videoFormat->fieldOrder;
        if (order == 't' || order == 'b') {
            // Preference 0 follows the order of the frames, 1 and 2 force top or bottom field
            // first, and other values leave the flag out.
            switch (GetPrefInt("overall.video.fieldOrder")) {
                case 0: cmd += order == 't' ? " -tff" : " -bff"; break;
                case 1: cmd += " -tff"; break;
                case 2: cmd += " -bff"; break;
                default: break;
            }
        }
    }
    // The inherited read end, named as a path the program can open.
    cmd += " -i /dev/fd/" + FormatInt(childVideoIn) + " -o \"$(DestFile)\"";
    commandTemplate = cmd;
    return true;
}

// The closing zero of the array is left off, so 13 bytes are sent.
void CIntelEnc::OnStarted() { WriteVideo(kMagic, static_cast<int>(sizeof kMagic - 1)); }
