/*
 * Controls a task from outside its worker. State changes go through SetTaskState, while child
 * processes are reached through WithRunningJob, which keeps the job alive and locked during the
 * action. SetTaskError is the exception and writes the state field directly.
 */
#include "core/job/task_control.h"

#include "core/job/audio_encoder.h"
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/job/running_job.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"

#include <atomic>

namespace {

// The encoders of a job that run child processes: the video encoder and the audio encoders in use.
template <typename Action>
void ForEachEncoder(TranscodeJob& job, Action action) {
    if (job.videoEncoder) action(*job.videoEncoder);
    // At most two audio encoders are visited, whatever audioOutputs says.
    for (int i = 0; i < job.audioOutputs && i < 2; ++i)
        if (job.audioEncoders[i]) action(*job.audioEncoders[i]);
}

}  // namespace

int32_t StopTask(Task* task) { return SetTaskState(task, TaskState::Stopping); }

int PauseTask(Task* task) {
    if (!task) return -1;
    const TaskState state = GetTaskState(task);
    if (state != TaskState::Encoding && state != TaskState::Paused) return 0;
    // Derived from the single state read above, so the processes, the status text and the new
    // state all follow the same decision.
    const bool resume = state == TaskState::Paused;
    // Under the job's locks: its worker may be replacing or freeing its tools meanwhile.
    const bool running = WithRunningJob(task, [resume](TranscodeJob& job) {
        if (job.videoSource) job.videoSource->ResumeProcess(resume);
        ForEachEncoder(job, [resume](CEncoder& encoder) { encoder.ResumeProcess(resume); });
    });
    // The job ended since the state was read; leaving here keeps a finished task from being marked
    // Paused.
    if (!running) return 0;
    const char* status = CoreStrings().GetString(resume ? "transcode_resuming" : "transcode_paused");
    SendHostEvent(HostEvent::StatusText, HostArg(status));
    SetTaskState(task, resume ? TaskState::Encoding : TaskState::Paused);
    return 0;
}

int SetTaskPriority(Task* task, uint32_t priorityClass) {
    if (!task) return -1;
    // No job yet is no failure, but a job that is gone by the time the lock is taken gives -1.
    if (task->jobCount <= 0) return 0;
    const bool running = WithRunningJob(task, [priorityClass](TranscodeJob& job) {
        ForEachEncoder(job, [priorityClass](CEncoder& encoder) { encoder.SetPriority(priorityClass); });
    });
    return running ? 0 : -1;
}

void SetTaskError(TaskError code, Task* task) {
    if (!task) return;
    // The state is a plain field that other threads change too, hence the atomic access.
    std::atomic_ref<TaskState> state(task->state);
    // TaskError::None clears the stored error below but leaves the state as it is.
    if (code != TaskError::None && state.load() != TaskState::Stopping) state.store(TaskState::Error);
    task->error = code;
}

void EnsureHiddenConsole() {}
