#include "sources/ffmpeg_video_source.h"

#include "core/byte_reader.h"
#include "core/child_process.h"
#include "core/host_event.h"
#include "core/pref_access.h"
#include "core/task.h"
#include "core/transcode_job.h"
#include "core/yuv4mpeg.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "sources/tool_start.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kStartCheckMs = 500;

bool TaskIsJoined(const Task* task) {
    if (!task || task->group == 0) return false;
    const Task* following = task->next;
    return following && following->group == task->group;
}

}  // namespace

std::string CFFmpegVideoSource::BuildCommandLine(Task* task, TranscodeJob* job, int writeFd) {
    std::string line = "\"" + std::string(GetPrefString("videoenc.ffmpeg.path"));
    // Without the feed the tool must keep off the program's own standard input.
    if (feed)
        line += "\" -i -";
    else
        line += "\" -nostdin -i \"" + GetVideoSourcePath(task, " -i ") + "\"";
    const char* options = GetPrefString("videosrc.ffmpeg.options");
    if (options && *options) line += std::string(" ") + options;
    // The deinterlacer this FFmpeg has is the yadif filter.
    const int deint = GetPrefInt("videofilter.deint.mode");
    const bool progressive = !task->videoStreams.empty() && task->videoStreams.front().scanMode == 'p';
    if (deint == 1 || (deint == 2 && !progressive)) line += " -vf yadif";
    if (job) {
        if (job->startTime > 0) line += " -ss " + CommandSeconds(job->startTime);
        if (!TaskIsJoined(task) && job->duration > 0) line += " -t " + CommandSeconds(job->duration);
    }
    line += " -an -pix_fmt yuv420p -f yuv4mpegpipe -y /dev/fd/" + FormatInt(writeFd);
    return line;
}

bool CFFmpegVideoSource::OpenVideo(Task* task, TranscodeJob* job) {
    videoFd = 0;
    audioFd = 0;
    CreateProcessObject(feed ? static_cast<uint32_t>(PipeStdin) : 0u);
    int readFd = -1;
    int writeFd = -1;
    if (!CreatePipePair(&readFd, &writeFd)) {
        Close();
        return false;
    }
    videoFd = readFd;
    const std::string line = BuildCommandLine(task, job, writeFd);
    SendHostEvent(HostEvent::CommandLine, reinterpret_cast<intptr_t>(line.c_str()));
    if (!StartDecoder(*process, StartWay::Spawn, line, writeFd, kStartCheckMs)) {
        Close();
        return false;
    }
    return true;
}

bool CFFmpegVideoSource::ReadHeader(TranscodeJob* job) {
    const int fd = videoFd;
    ByteReader read = [fd](void* buffer, int bytes) -> int {
        return static_cast<int>(ReadFd(fd, buffer, static_cast<size_t>(bytes)));
    };
    std::string line;
    if (fd <= 0 || ReadY4mHeaderLine(read, line) != 0) return false;
    if (line.rfind("YUV4MPEG2 W", 0) != 0 || ParseY4mHeader(line, format) != 0) return false;
    SetupFrames(job);
    // This source has no audio pipe.
    return !carriesAudio;
}

int CFFmpegVideoSource::ReadFrame(void* buffer) {
    if (framesRead >= frameLimit) return -1;
    char marker[kY4mFrameMarker.size()];
    if (ReadVideo(marker, static_cast<int>(sizeof marker)) != static_cast<int>(sizeof marker) ||
        std::memcmp(marker, kY4mFrameMarker.data(), sizeof marker) != 0)
        return -1;
    if (ReadVideo(buffer, frameSize) != frameSize) return -1;
    ++framesRead;
    return frameSize;
}

void CFFmpegVideoSource::Close() {
    if (process) DestroyProcessObject();
    CloseFd(videoFd);
}
