#include "sources/jm_video_source.h"

#include "core/child_process.h"
#include "core/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "sources/tool_start.h"

std::string CJMDecSource::BuildCommandLine(Task* task, int writeFd) {
    // The separator keeps its blank, so each path of a joined group stays an argument of its own.
    return QuotedToolPath("videosrc.jm.path") + " -i \"" + GetVideoSourcePath(task, " -i ") + "\" -o /dev/fd/" +
           FormatInt(writeFd);
}

bool CJMDecSource::OpenVideo(Task* task, TranscodeJob* job) {
    videoFd = 0;
    audioFd = 0;
    CreateProcessObject(feed ? static_cast<uint32_t>(PipeStdin) : 0u);
    int readFd = -1, writeFd = -1;
    if (!CreatePipePair(&readFd, &writeFd)) {
        Close();
        return false;
    }
    videoFd = readFd;
    Task* decoded = job && job->task ? job->task : task;
    if (!StartDecoder(*process, StartWay::Spawn, BuildCommandLine(decoded, writeFd), writeFd, kStartCheckMs)) {
        Close();
        return false;
    }
    SetupFrames(job);
    return true;
}
