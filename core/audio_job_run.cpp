// TranscodeJob::RunAudio: the audio of a prepared job without video.
#include "core/task.h"
#include "core/task_control.h"
#include "core/transcode_job.h"

bool TranscodeJob::RunAudio(bool) {
    // Audio-only jobs are not run by this build: the task fails rather than finishing empty.
    SetTaskError(TaskError::AudioEncoder, task);
    return false;
}
