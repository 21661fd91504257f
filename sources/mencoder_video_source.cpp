#include "sources/mencoder_video_source.h"

#include "core/tools/child_process.h"
#include "core/media/color_space.h"
#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "core/job/frame_rate.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "platform/pipe.h"
#include "sources/player_option_text.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr int kMaxFrameRate = 120;
constexpr char kCannotCarryAudio[] = "it cannot carry the audio";

// The layout asked for: the job's colour space when "overall.video.csp" chooses one, else -1.
int ChosenColorSpace(const TranscodeJob* job) {
    return job && GetPrefInt("overall.video.csp") != 0 ? job->colorSpace : -1;
}

// "Theora" from mediainfo, "theo" from MPlayer's identify pass.
bool IsTheora(const VideoStreamInfo* video) { return video && strncasecmp(video->format.str(), "theo", 4) == 0; }

std::string DecoderOptions(const TranscodeJob* job, const VideoStreamInfo* video, int processors) {
    if (GetPrefInt("videosrc.mencoder.coreavc")) return " -vc coreavc";
    int n = GetPrefInt("videosrc.mencoder.threads");
    // This MEncoder draws no subtitle into frames its decoder threads deliver.
    const int subtitles = GetPrefInt("overall.subtitle.mode");
    if (subtitles == 1 || subtitles == 2) n = 1;
    if (n == 0) {
        const int t = processors;
        n = t >= 4 ? t / 2 : 0;
        const bool gpuEncoder =
            job && (job->videoEncoderType == VideoEncoderCuda || job->videoEncoderType == VideoEncoderIntel);
        if (gpuEncoder && t > 1) ++n;
    }
    std::string options = n > 1 ? ":threads=" + FormatInt(n) : std::string();
    // A Theora picture whose size is no multiple of 16 is cropped out of a
    // larger coded frame. libavcodec crops the first frames, decoded into this
    // MEncoder's own buffers of the picture's size, once more, so they come out
    // smaller than announced and are dropped (with -noskip nothing replaces
    // them: the output starts late and ends short). Uncropped, every frame is
    // kept and MEncoder takes the announced size from its top left corner,
    // where libavcodec puts the picture of such a stream.
    if (IsTheora(video)) options += ":o=apply_cropping=0";
    return options.empty() ? options : " -lavdopts " + options.substr(1);
}

bool KeepsEveryFrame(const Task* task, const TranscodeJob* job, bool carriesAudio) {
    switch (GetPrefInt("videosrc.mencoder.frameSkip")) {
        case 0: return true;
        case 2: {
            const bool variableRate =
                task && !task->videoStreams.empty() && (task->videoStreams.front().flags & VideoVariableFrameRate);
            const bool syncFree = (job && job->stackMode != 0) || !carriesAudio || (job && job->audioTracks > 1);
            return syncFree && !variableRate;
        }
        default: return false;
    }
}

bool IsDvdTrack(const Task* task) {
    return task && task->fileType && std::strcmp(task->fileType->description, "DVD Track") == 0;
}

}  // namespace

std::pair<int32_t, int32_t> CMEncoderVideoSource::FixDeliveredPicture(Task* task, TranscodeJob* job,
                                                                      const OutputPicture& output) {
    delivered_ = VideoFormat();
    const VideoStreamInfo* stream = task && !task->videoStreams.empty() ? &task->videoStreams.front() : nullptr;
    if (!stream) return {0, 0};
    const int32_t scaledWidth = output.width ? output.width : stream->width;
    const int32_t scaledHeight = output.height ? output.height : stream->height;
    // -noskip keeps every frame but leaves the rate alone; a new rate costs it the last frames.
    rateChanged_ = IsFrameRateChanged(task);
    if (rateChanged_) {
        task->GetFrameRate(&delivered_.fpsNum, &delivered_.fpsDen);
    } else {
        delivered_.fpsNum = stream->fpsNum;
        delivered_.fpsDen = stream->fpsDen;
    }
    const int chosen = ChosenColorSpace(job);
    delivered_.colorSpace = chosen >= 0 && chosen != kColorRaw ? chosen : kColorI420;
    delivered_.width = scaledWidth;
    delivered_.height = scaledHeight;
    FitToChromaSamples(delivered_.colorSpace, &delivered_.width, &delivered_.height);
    return {scaledWidth, scaledHeight};
}

std::string CMEncoderVideoSource::BuildCommandLine(Task* task, TranscodeJob* job, int writeFd, int overlayFd,
                                                   int feedFd) {
    const OutputPicture output = TaskOutputPicture(task);
    const auto [scaledWidth, scaledHeight] = FixDeliveredPicture(task, job, output);
    const AudioStreamInfo* audioTrack = carriesAudio && task ? task->SelectAudioTrack(job ? job->currentAudioTrack : 0)
                                                             : nullptr;
    const VideoStreamInfo* videoTrack = task ? task->SelectVideoTrack(0) : nullptr;

    std::string line = QuotedToolPath("videosrc.mencoder.path");
    line += TheEngineState().quiet ? " -really-quiet" : " -quiet";
    line += " -of rawvideo -ovc raw";
    if (task) line += BuildInputOptions(*task, output, videoTrack, audioTrack, true);
    line += DecoderOptions(job, videoTrack, GetThreadCount());

    std::string extra;
    if (GetPrefInt("videoenc.mencoder.softskip")) extra += ",softskip";
    if (overlayFd >= 0)
        extra += std::string(",bmovl=") + (GetPrefInt("videofilter.overlay.hidden") ? "1" : "0") + ":" +
                 (GetPrefInt("videofilter.overlay.opaque") ? "1" : "0") + ":/dev/fd/" + FormatInt(overlayFd);
    if (task && GetPrefInt("videofilter.generic.applicator") != 0) {
        // The crop and border items follow the extra list as one chain.
        std::string chain = extra + BuildCropExpandFilter(*task, output);
        if (!chain.empty()) line += " -vf " + QuoteArgument(chain.substr(1));
    } else if (task) {
        line += BuildVideoFilterOptions(*task, output, extra.empty() ? nullptr : extra.c_str() + 1, true,
                                        ChosenColorSpace(job));
    }
    // Whatever the chain makes, the frames leave at the size and layout the header announces:
    // scaled to the output size, then an odd last row or column cut off for the layout.
    line += " -vf-add scale=" + FormatInt(scaledWidth) + ":" + FormatInt(scaledHeight);
    if (delivered_.width != scaledWidth || delivered_.height != scaledHeight)
        line += " -vf-add crop=" + FormatInt(delivered_.width) + ":" + FormatInt(delivered_.height) + ":0:0";
    line += std::string(" -vf-add format=") + PlayerFormatName(delivered_.colorSpace);
    line += " -vf-add harddup";
    if (job && job->startTime != 0) line += " -ss " + CommandSeconds(job->startTime);
    if (job && !TaskIsJoined(task) && job->duration > 0 && IsDvdTrack(task))
        line += " -endpos " + CommandSeconds(job->duration);
    if (audioTrack && task) line += BuildAudioFilterOptions(*task, audioTrack, false);
    // This MEncoder has no second pipe for PCM.
    line += " -nosound";
    // Without -noskip this MEncoder drops the last frames; with it, it ignores -ofps.
    if (!rateChanged_) line += " -noskip";
    if (KeepsEveryFrame(task, job, carriesAudio)) line += " -mc 0";
    const char* edl = GetPrefString("videosrc.mplayer.edl");
    if (*edl) line += " -edl " + QuoteArgument(edl);
    const char* options = GetPrefString("videosrc.mencoder.options");
    if (*options) line += std::string(" ") + options;
    if (feedFd >= 0)
        line += " /dev/fd/" + FormatInt(feedFd);
    else
        line += " \"" + GetVideoSourcePath(task, nullptr) + "\"";
    line += " -o /dev/fd/" + FormatInt(writeFd);
    return line;
}

bool CMEncoderVideoSource::OpenVideo(Task* task, TranscodeJob* job) {
    videoFd = 0;
    audioFd = 0;
    task_ = task;
    if (carriesAudio) {
        failReason = kCannotCarryAudio;
        return false;
    }
    // Standard streams on /dev/null: MEncoder reads keys from its input.
    CreateProcessObject(NoStdHandles);
    int writeFd = -1, noAudio = -1;
    int overlayRead = -1, feedRead = -1;
    bool made = MakeSourcePipes(*this, false, writeFd, noAudio);
    if (made && GetPrefInt("videofilter.overlay.enabled")) made = CreatePipePair(&overlayRead, &overlayPipe);
    if (made && feed) made = CreatePipePair(&feedRead, &feedWriteFd);
    if (!made) {
        failReason = "its pipes could not be made";
        CloseFd(writeFd);
        CloseFd(overlayRead);
        CloseFd(feedRead);
        Close();
        return false;
    }
    const std::string line = BuildCommandLine(task, job, writeFd, overlayRead, feedRead);
    if (!StartDecoder(*process, StartWay::Run, line, {&writeFd, &overlayRead, &feedRead}, {videoFd}, kStartCheckMs,
                      &failReason)) {
        Close();
        return false;
    }
    return true;
}

bool CMEncoderVideoSource::ReadHeader(TranscodeJob* job) {
    if (carriesAudio) {
        failReason = kCannotCarryAudio;
        return false;
    }
    if (!task_ || task_->videoStreams.empty() || delivered_.width <= 0 || delivered_.height <= 0) {
        failReason = "the task has no video stream of a known size";
        return false;
    }
    // No header comes: a tool that refused the input has sent nothing.
    if (!WaitForFirstBytes(videoFd, kFirstBytesWaitMs)) {
        failReason = "its decoder sent no frame";
        return false;
    }
    format = delivered_;
    if (task_->videoStreams.front().flags & VideoFrameDoubling) format.fpsDen *= 2;
    if (format.fpsDen == 0 || format.fpsNum / format.fpsDen > kMaxFrameRate) {
        format.fpsNum = 25;
        format.fpsDen = 1;
    }
    SetupFrames(job);
    return true;
}

void CMEncoderVideoSource::Close() {
    if (!process) return;
    CloseFd(feedWriteFd);
    CVideoSource::Close();
    CloseFd(overlayPipe);
}
