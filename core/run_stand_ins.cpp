// Minimal forms of the steps the task run calls whose full forms are built
// alongside: they keep the program building and fail safely where they do
// nothing.
#include "core/file_moves.h"
#include "core/muxer.h"
#include "core/mux_step.h"
#include "core/output_name.h"
#include "core/output_policy.h"
#include "core/post_tools.h"
#include "core/pref_access.h"
#include "core/task.h"
#include "core/task_control.h"
#include "core/task_queue.h"
#include "core/transcode_job.h"
#include "kzcommon/file_utils.h"

#include <sys/stat.h>
#include <unistd.h>


// Takes the first slot whose path is empty, so slots fill in order and an empty path marks a free
// one. An empty argument is refused because the slot would still look free. Returns -1 when no
// slot is left.
int AddMuxStream(Task* task, int32_t type, const std::string& path, int32_t value) {
    if (path.empty() || !task || !task->job) return -1;
    for (MuxStreamEntry& entry : task->job->muxStreams) {
        if (!entry.path.empty()) continue;
        entry = {path, type, value};
        return 0;
    }
    return -1;
}

int MuxTask(Task* task, const std::string& outputFile) {
    TranscodeJob* job = task ? task->job : nullptr;
    if (!job || !job->muxer) return -1;
    // A failed run is the one failure that records an error on the task; a missing job or muxer
    // just returns -1.
    if (job->muxer->Run(job, outputFile)) return 0;
    SetTaskError(TaskError::Multiplexing, task);
    return -1;
}

int RemuxTask(Task*, const std::string&) { return -1; }
int RunFlvMetadataTool(Task*, const std::string&) { return -1; }
int RunAtomTool(const std::string&, const std::string&) { return -1; }

std::string GetOutputFileName(Task* task, bool) {
    // The last argument is true only when there is a job and its video is disabled.
    return task ? GetOutputFileName(task, task->job, task->job && !task->job->videoEnabled) : std::string();
}

int CheckOutputWritable(Task* task, const std::string& file, bool) {
    // An existing file counts as not writable, so nothing is overwritten and the task is marked as
    // skipped.
    if (file.empty() || FileExist(file.c_str())) {
        SetTaskState(task, TaskState::Skipping);
        return -1;
    }
    return 0;
}

bool CheckTempDir() { return IsDirectory(GetPrefString("overall.task.tempdir")) != 0; }

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    // lstat does not follow links, so a symbolic link to a regular file gives false.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a{}, b{};
    // Inode numbers are unique only within one device, so both must match. stat follows links, so
    // a link and its target count as the same file.
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

int RemoveRegularFile(const std::string& path, int retryMs) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    // Directories and symbolic links are refused, while a path lstat cannot read has already
    // returned 0.
    if (!S_ISREG(st.st_mode)) return -1;
    return RemoveFile(path.c_str(), retryMs);
}

bool TranscodeJob::RunAudio(bool) {
    SetTaskError(TaskError::AudioEncoder, task);
    return false;
}

bool Task::CheckOutputDuration(TranscodeJob*) { return true; }
