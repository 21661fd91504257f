/*
 * Sets and reads a task's job pointer under one process-wide lock. Readers hold it for the whole
 * use, so clearing the job with SetTaskJob waits until a current reader is done.
 */
#include "core/job/running_job.h"

#include "core/job/transcode_job.h"
#include "core/tasks/task.h"

std::mutex& JobAccessMutex() {
    static std::mutex mutex;
    return mutex;
}

void SetTaskJob(Task* task, TranscodeJob* job) {
    if (!task) return;
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    task->job = job;
    // A run uses one job; the priority and figure walks go over this many.
    task->jobCount = job ? 1 : 0;
}

std::string RunningJobOutput(Task* task) {
    if (!task) return std::string();
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    TranscodeJob* job = task->job;
    if (!job) return std::string();
    std::lock_guard<std::recursive_mutex> hold(job->mutex);
    // The returned string is built while both locks are still held.
    return job->outputFile;
}

bool HasRunningJob(Task* task) {
    if (!task) return false;
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    return task->job != nullptr;
}

bool WithRunningJob(Task* task, const std::function<void(TranscodeJob&)>& use) {
    if (!task) return false;
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    TranscodeJob* job = task->job;
    if (!job) return false;
    std::lock_guard<std::recursive_mutex> hold(job->mutex);
    // The access lock is not recursive: use must not call back into this group of functions, or
    // the thread deadlocks.
    use(*job);
    return true;
}
