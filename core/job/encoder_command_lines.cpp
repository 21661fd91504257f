// The command texts that the interface shows for a task.
#include "core/job/audio_encoder.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"

namespace {

enum CommandLineKind {
    AudioEncoderCommand = 0,
    VideoEncoderCommand = 2,
    AviSynthScript = 7,
    CustomPresetCommand = 10,
};

// The texts of a running job. A task without one would need a job prepared
// for it and encoders made by their factories; until those exist such a task
// shows no command.
std::string CommandText(int kind, Task* task) {
    TranscodeJob* job = task ? task->job : nullptr;
    switch (kind) {
    case AudioEncoderCommand:
        if (!GetPrefInt("overall.audio.enabled") || !job || !job->audioEncoders[0]) return std::string();
        return job->audioEncoders[0]->commandText;
    case VideoEncoderCommand:
        if (!GetPrefInt("overall.video.enabled") || !job || !job->videoEncoder) return std::string();
        return job->videoEncoder->GetCommandLine();
    case CustomPresetCommand:
        return ExpandVariables(nullptr, GetPrefString("overall.automation.customPreset"), task);
    default:  // AviSynthScript waits for the script generator; other kinds have no text.
        return std::string();
    }
}

}  // namespace

const char* GetEncoderCommandLines(int kind, Task* task) {
    static std::string text;
    text = CommandText(kind, task ? task : GetNextTask(nullptr));
    return text.c_str();
}
