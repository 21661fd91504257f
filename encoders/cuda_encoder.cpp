/*
 * Builds the command line for an external H.264 encoder program and looks for the driver library
 * it needs. Prepare turns the preferences and the job's picture into commandTemplate, leaving
 * placeholders such as $(VideoBitrate) in the text. The text grows in a local string and is stored
 * last, so a refused job ends with an empty template. OnStarted only warns and does not touch the
 * command.
 */
#include "encoders/cuda_encoder.h"

#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "platform/dynamic_library.h"

#include <unistd.h>

#include <string>

namespace {

// The driver's encoder library, by its name on this system.
constexpr const char* kEncoderLibrary = "libnvcuvenc.so";

const PrefOption kTableK[] = {
    {"videoenc.cuda264.profile", "-profile "},
    {"videoenc.cuda264.preset", "-preset -1|-preset 0|-preset 1|-preset 2|-preset 3|-preset 4"},
    {"videoenc.cuda264.level", "-level "},
    {"videoenc.cuda264.idr_period", "-idrp "},
    {"videoenc.cuda264.qp", "-qp "},
    {"videoenc.cuda264.qpp", "-qpp "},
    {"videoenc.cuda264.qpb", "-qpb "},
    {"videoenc.cuda264.gop", "-gop"},
    {"videoenc.cuda264.deblock", "-deblock"},
    {"videoenc.cuda264.intra", "-forceintra"},
    {"videoenc.cuda264.idr", "-forceidr"},
    {"videoenc.cuda264.deint", "|-enabledi"},
    {"videoenc.cuda264.sps", "-disablesps|"},
    {"videoenc.cuda264.cabac", "-disablecabac|"},
    {"videoenc.cuda264.slice", "-slicecount "},
    {"videoenc.cuda264.nal", "-nalframe "},
    {nullptr, nullptr},
};

// The display aspect of the picture as a reduced fraction.
std::string DisplayAspect(const VideoFormat& format) {
    // Without both aspect numbers the pixels count as square. A 720x576 picture with aspect 16:15
    // gives 11520/8640, or 1.333, where the bare size would give 1.25. The height must not be 0,
    // which Prepare checks before the call.
    double ratio = static_cast<double>(format.width) / format.height;
    if (format.aspectNum >= 1 && format.aspectDen >= 1)
        ratio = static_cast<double>(format.width) * format.aspectNum / (static_cast<double>(format.height) * format.aspectDen);
    const uint64_t q = d2q(ratio, 9999);
    return " -darw " + FormatInt(d2qNum(q)) + " -darh " + FormatInt(d2qDen(q));
}

}  // namespace

CCudaEnc::CCudaEnc() {
    flags = VideoEncVideoOnStdin | VideoEncVideoOnly | VideoEncNoConsole;
    extension = "264";
}

std::string CCudaEnc::GetVersionInfo(Task*) {
    return GetToolOutput(GetPrefString("videoenc.cuda264.path"), "--version", nullptr, nullptr);
}

bool CCudaEnc::Prepare(TranscodeJob* job) {
    commandTemplate.clear();
    if (!job || job->pass >= 2) return false;
    if (job->colorSpace != 0) return RefusePrepare(job, "csp_incompatible");
    if (job->passes >= 2) return false;
    std::string cmd = QuoteArgument(GetPrefString("videoenc.cuda264.path")) + " -i " +
                      (takesVideo ? "-" : "\"$(SourceFile)\"") + " -o \"$(DestFile)\"";
    // Raw frames on standard input carry no header, so their size and rate have to be on the
    // command line.
    if (videoFormat)
        cmd += " -iw " + FormatInt(videoFormat->width) + " -ih " + FormatInt(videoFormat->height) + " -fpsnum " +
               FormatInt(videoFormat->fpsNum) + " -fpsden " + FormatInt(videoFormat->fpsDen);
    cmd += ThePrefs().BuildOptionsSpaced(kTableK);
    // The interval counts from one P picture to the next: 2 B-frames between them make it 3.
    cmd += " -pinterval " + FormatInt(GetPrefInt("videoenc.cuda264.bframes") + 1);
    if (job->format.width > 0 && job->format.height > 0) cmd += DisplayAspect(job->format);
    switch (GetPrefInt("overall.video.mode")) {
        case 0: {
            int peak = GetPrefInt("overall.video.maxrate");
            // A peak of 0 means unset and becomes five times the average, so a bitrate of 1000
            // gives 5000.
            if (peak == 0) peak = 5 * GetPrefInt("overall.video.bitrate");
            cmd += " -rc 1 -abit $(VideoBitrate) -pbit " + FormatInt(peak);
            break;
        }
        case 1: cmd += " -rc 0"; break;
        // Average and peak are the same placeholder here, which holds the rate constant.
        case 2: cmd += " -rc 2 -abit $(VideoBitrate) -pbit $(VideoBitrate)"; break;
        // Any other mode, such as 3, is refused because this encoder runs a single pass.
        default: return RefusePrepare(job, "Not supported yet");
    }
    if (appliesVideoFilters) {
        if (GetPrefInt("videofilter.scale.enabled"))
            cmd += " -ow " + FormatInt(GetPrefInt("videofilter.scale.width")) + " -oh " +
                   FormatInt(GetPrefInt("videofilter.scale.height"));
        const int deint = GetPrefInt("videofilter.deint.mode");
        const Task* task = job->task;
        // Judged by the first video stream alone. A scan mode other than 'p', even an unknown one,
        // counts as interlaced.
        const bool interlacedSource = task && !task->videoStreams.empty() && task->videoStreams.front().scanMode != 'p';
        if (deint == 1 || (deint == 2 && interlacedSource)) cmd += " -enabledi";
    }
    commandTemplate = cmd;
    return true;
}

void CCudaEnc::OnStarted() {
    // Opened only to see whether the loader finds it, then closed again at once.
    if (void* library = OpenLibrary(kEncoderLibrary)) {
        CloseLibrary(library);
        return;
    }
    std::string beside = GetPrefString("videoenc.cuda264.path");
    const size_t slash = beside.rfind('/');
    // For an encoder at /opt/enc/tool this gives /opt/enc/libnvcuvenc.so. A path without a slash
    // leaves the bare library name, looked up in the current directory.
    beside = (slash == std::string::npos ? std::string() : beside.substr(0, slash + 1)) + kEncoderLibrary;
    if (::access(beside.c_str(), F_OK) != 0)
        SendHostEvent(HostEvent::ErrorMessage,
                      HostArg("You need to install the latest nVidia driver in order to use CUDA H.264 encoder."));
}
