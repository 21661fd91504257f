// A task's running job, reached by other threads (the windows, the web
// server, the task controls) while its worker runs: only under the
// job-access lock (SetTaskJob sets and clears the task's job under it) and
// then under the job's own mutex, so a reader never meets a job that its
// worker is destroying. The lock comes before the job's mutex, never after.
#pragma once

#include <functional>
#include <mutex>
#include <string>

struct Task;
struct TranscodeJob;

// Held while a task's job is set or cleared, and while a reader uses it.
std::mutex& JobAccessMutex();
// Gives the task its running job (its job count 1), or takes it away (null,
// count 0) before the job is destroyed.
void SetTaskJob(Task* task, TranscodeJob* job);
// The output file of the task's running job; empty without a job.
std::string RunningJobOutput(Task* task);
// Whether the task has a running job now.
bool HasRunningJob(Task* task);
// Calls use with the task's running job under the job-access lock and the
// job's mutex; false, without a call, when it has none.
bool WithRunningJob(Task* task, const std::function<void(TranscodeJob&)>& use);
