#include "core/job/task_control.h"

#include "core/job/audio_encoder.h"
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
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
    for (int i = 0; i < job.audioOutputs && i < 2; ++i)
        if (job.audioEncoders[i]) action(*job.audioEncoders[i]);
}

}  // namespace

int32_t StopTask(Task* task) { return SetTaskState(task, TaskState::Stopping); }

int PauseTask(Task* task) {
    if (!task) return -1;
    TranscodeJob* job = task->job;
    TaskState state = GetTaskState(task);
    if (!job || (state != TaskState::Encoding && state != TaskState::Paused)) return 0;
    bool resume = state == TaskState::Paused;
    if (job->videoSource) job->videoSource->ResumeProcess(resume);
    ForEachEncoder(*job, [resume](CEncoder& encoder) { encoder.ResumeProcess(resume); });
    const char* status = CoreStrings().GetString(resume ? "transcode_resuming" : "transcode_paused");
    SendHostEvent(HostEvent::StatusText, HostArg(status));
    SetTaskState(task, resume ? TaskState::Encoding : TaskState::Paused);
    return 0;
}

int SetTaskPriority(Task* task, uint32_t priorityClass) {
    if (!task) return -1;
    for (int i = 0; i < task->jobCount; ++i) {
        TranscodeJob* job = task->job;
        if (!job) return -1;
        ForEachEncoder(*job, [priorityClass](CEncoder& encoder) { encoder.SetPriority(priorityClass); });
    }
    return 0;
}

void SetTaskError(TaskError code, Task* task) {
    if (!task) return;
    std::atomic_ref<TaskState> state(task->state);
    if (code != TaskError::None && state.load() != TaskState::Stopping) state.store(TaskState::Error);
    task->error = code;
}

void EnsureHiddenConsole() {}
