#include "sources/jm_video_source.h"

#include "core/tools/child_process.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "sources/tool_start.h"

std::string CJMDecSource::BuildCommandLine(Task* task, int writeFd) {
    // The separator keeps its blank, so each path of a joined group stays an argument of its own.
    return QuotedToolPath("videosrc.jm.path") + " -i \"" + GetVideoSourcePath(task, " -i ") + "\" -o /dev/fd/" +
           FormatInt(writeFd);
}

bool CJMDecSource::OpenVideo(Task* task, TranscodeJob* job) {
    Task* decoded = job && job->task ? job->task : task;
    if (!StartSourceTool(*this, feed ? static_cast<uint32_t>(PipeStdin) : 0u, false, StartWay::Spawn, false,
                         [&](int videoWrite, int) { return BuildCommandLine(decoded, videoWrite); }))
        return false;
    SetupFrames(job);
    return true;
}
