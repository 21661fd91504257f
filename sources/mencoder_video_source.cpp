#include "sources/mencoder_video_source.h"

#include "core/child_process.h"
#include "core/color_space.h"
#include "core/engine_state.h"
#include "core/pref_access.h"
#include "core/task.h"
#include "core/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "sources/tool_start.h"

namespace {

constexpr int kStartCheckMs = 500;
constexpr int kMaxFrameRate = 120;

}  // namespace

std::string CMEncoderVideoSource::BuildCommandLine(Task* task, TranscodeJob* job, int writeFd) {
    std::string line = "\"" + std::string(GetPrefString("videosrc.mencoder.path")) + "\"";
    line += TheEngineState().quiet ? " -really-quiet" : " -quiet";
    // Without -noskip and -mc 0 this MEncoder drops the last frames.
    line += " -nosound -noskip -mc 0 -ovc raw -vf format=i420 -of rawvideo";
    if (job && job->startTime > 0) line += " -ss " + CommandSeconds(job->startTime);
    const char* options = GetPrefString("videosrc.mencoder.options");
    if (options && *options) line += std::string(" ") + options;
    line += " \"" + GetVideoSourcePath(task, nullptr) + "\" -o /dev/fd/" + FormatInt(writeFd);
    return line;
}

bool CMEncoderVideoSource::OpenVideo(Task* task, TranscodeJob* job) {
    videoFd = 0;
    audioFd = 0;
    task_ = task;
    // Standard streams on /dev/null: MEncoder reads keys from its input.
    CreateProcessObject(NoStdHandles);
    int readFd = -1;
    int writeFd = -1;
    if (!CreatePipePair(&readFd, &writeFd)) {
        Close();
        return false;
    }
    videoFd = readFd;
    const std::string line = BuildCommandLine(task, job, writeFd);
    if (!StartDecoder(*process, StartWay::Run, line, writeFd, kStartCheckMs)) {
        Close();
        return false;
    }
    return true;
}

bool CMEncoderVideoSource::ReadHeader(TranscodeJob* job) {
    // This MEncoder cannot write the audio to a second pipe.
    if (carriesAudio || !task_ || task_->videoStreams.empty()) return false;
    const VideoStreamInfo& stream = task_->videoStreams.front();
    format = VideoFormat();
    format.colorSpace = kColorI420;
    format.width = stream.width;
    format.height = stream.height;
    format.fpsNum = stream.fpsNum;
    format.fpsDen = stream.fpsDen;
    if (format.width <= 0 || format.height <= 0) return false;
    if (format.fpsDen == 0 || format.fpsNum / format.fpsDen > kMaxFrameRate) {
        format.fpsNum = 25;
        format.fpsDen = 1;
    }
    SetupFrames(job);
    return true;
}
