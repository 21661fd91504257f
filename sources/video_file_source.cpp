/*
 * Reads the task's file as a plain byte stream; OpenVideo sets the descriptor and piece size that
 * ReadFrame relies on, and each piece counts as one frame against frameLimit.
 */
#include "sources/video_file_source.h"

#include "core/media/color_space.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "platform/pipe.h"

#include <fcntl.h>

namespace {
constexpr int32_t kPieceBytes = 65536;
}

bool CVideoFileSource::OpenVideo(Task* task, TranscodeJob* job) {
    // The job's own task takes precedence over the argument.
    const Task* owner = job && job->task ? job->task : task;
    if (!owner) return false;
    const int fd = open(owner->source.str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Descriptor 0 would count as not open in the videoFd > 0 tests.
    videoFd = MoveAboveStdio(fd);
    format.colorSpace = kColorRaw;
    frameSize = kPieceBytes;
    return videoFd > 0;
}

int CVideoFileSource::ReadFrame(void* buffer) {
    if (framesRead >= frameLimit) return -1;
    const int got = ReadVideo(buffer, frameSize);
    if (got <= 0) return -1;
    ++framesRead;
    return got;
}

void CVideoFileSource::Close() { CloseFd(videoFd); }
