// The clean-up of a task's temporary streams.
#include "core/files/file_moves.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"

int Task::DeleteTempFiles(bool deleteFiles) {
    if (!job) return -1;
    const std::string prefix = GetVariable(this, job, "TempFile") + ".";
    for (MuxStreamEntry& entry : job->muxStreams) {
        // Only the streams this task wrote under its temporary name; never a file of the user's.
        if (deleteFiles && entry.path.compare(0, prefix.size(), prefix) == 0) RemoveRegularFile(entry.path, 1000);
        entry.path.clear();
    }
    return 0;
}
