#include "sources/vlc_video_source.h"

#include "core/tools/child_process.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/tool_start.h"

namespace {

constexpr int kMaxFrameRate = 120;
// VLC starts slowly the first time (its plug-in cache); a VLC that takes
// longer than this to do nothing is no use to a job.
constexpr int kAvailabilityWaitMs = 10000;
// The audio header comes when the audio output starts, with the first frames.
constexpr int kAudioHeaderWaitMs = 10000;

std::string Option(const std::string& name, const char* value) { return " " + QuoteArgument(name + value); }

}  // namespace

bool IsVlcAvailable() {
    // VLC starts without any output and quits at once: a clean exit is all that is asked.
    const std::string line = QuotedToolPath("videosrc.vlc.path") + " --vout none --aout none vlc://quit";
    int code = 0;
    return RunAndWait(line.c_str(), nullptr, NoStdHandles, &code, kAvailabilityWaitMs);
}

std::string CVLCSource::BuildCommandLine(Task* task, TranscodeJob* job, int videoWriteFd, int audioWriteFd) {
    const std::string path = GetVideoSourcePath(task, nullptr);
    const char* raw = task ? task->source.str() : "";
    const bool capture = IsCapDevicePath(raw) != 0;
    std::string line = QuotedToolPath("videosrc.vlc.path");
    if (path.rfind("dshow://", 0) != 0) {
        line += " \"" + path + "\"";
        if (!capture) line += " vlc://quit";
    } else {
        line += " dshow://" + Option("--dshow-vdev=", GetPrefString("videosrc.vlc.dshowVideoDevice")) +
                Option("--dshow-adev=", GetPrefString("videosrc.vlc.dshowAudioDevice"));
        if (*GetPrefString("videosrc.vlc.dshowSize"))
            line += Option(":dshow-size=", GetPrefString("videosrc.vlc.dshowSize"));
        if (GetPrefFloat("videosrc.vlc.dshowFPS") != 0.0f)
            line += " :dshow-fps=" + FormatGeneral(GetPrefFloat("videosrc.vlc.dshowFPS"));
        if (*GetPrefString("videosrc.vlc.dshowChroma"))
            line += Option(":dshow-chroma=", GetPrefString("videosrc.vlc.dshowChroma"));
    }
    line += " --no-osd --no-avcodec-hurry-up";
    if (job && !IsNetworkPath(raw) && !capture) {
        if (job->startTime > 0) line += " --start-time=" + CommandSeconds(job->startTime);
        if (job->duration > 0) line += " --run-time=" + CommandSeconds(job->duration);
    }
    const char* options = GetPrefString("videosrc.vlc.options");
    if (*options) line += std::string(" ") + options;
    if (videoWriteFd >= 0) {
        if (task && GetPrefInt("videofilter.generic.applicator") == 0 && !task->videoStreams.empty()) {
            const VideoStreamInfo& video = task->videoStreams.front();
            int32_t width = 0, height = 0;
            task->GetOutputSize(&width, &height);
            if (width != video.width || height != video.height)
                line += " --width=" + FormatInt(width) + " --height=" + FormatInt(height);
            const int deint = GetPrefInt("videofilter.deint.mode");
            // This VLC deinterlaces only streams flagged interlaced unless told to always.
            if (deint == 1 || (deint == 2 && video.scanMode != 'p')) line += " --deinterlace=1 --deinterlace-mode=blend";
        }
        // A frame late for its display time must still reach the pipe.
        line += " --vout=yuv --yuv-chroma=I420 --yuv-yuv4mpeg2 --no-drop-late-frames --no-skip-frames"
                " \"--yuv-file=/dev/fd/" + FormatInt(videoWriteFd) + "\"";
    } else {
        line += " --vout=none";
    }
    if (audioWriteFd >= 0)
        line += " --aout=afile --audiofile-format=s16 --audiofile-wav \"--audiofile-file=/dev/fd/" +
                FormatInt(audioWriteFd) + "\"";
    else
        line += " --aout=none";
    return line;
}

bool CVLCSource::OpenVideo(Task* task, TranscodeJob* job) {
    if (!IsVlcAvailable()) return false;
    task_ = task;
    const bool encodesVideo = !job || job->videoEnabled;
    // The audio goes out only on a pipe of its own, never onto a descriptor the tool did not get.
    return StartSourceTool(*this, 0, carriesAudio, StartWay::Spawn, true, [&](int videoWrite, int audioWrite) {
        return BuildCommandLine(task, job, encodesVideo ? videoWrite : -1, audioWrite);
    });
}

bool CVLCSource::ReadHeader(TranscodeJob* job) {
    format = VideoFormat();
    // The video header first: it is written when the video output opens, so
    // waiting on a silent audio pipe cannot stall the frames behind it.
    const bool encodesVideo = !job || job->videoEnabled;
    if (encodesVideo && !ReadStreamHeader(job)) return false;
    if (carriesAudio) {
        if (WaitReadable(audioFd, kAudioHeaderWaitMs) && ReadWavHeaderFrom(audioFd)) {
            SetRange(job);
        } else {
            // No audio after all: its reads end at once rather than take frames of video time.
            log.Log("No audio header from VLC; the task's audio is not carried");
            CloseFd(audioFd);
        }
    }
    if (format.fpsDen == 0 || format.fpsNum / format.fpsDen > kMaxFrameRate) {
        if (task_ && !task_->videoStreams.empty()) {
            format.fpsNum = task_->videoStreams.front().fpsNum;
            format.fpsDen = task_->videoStreams.front().fpsDen;
        }
        SetupFrames(job);
    }
    return true;
}
