// The checks around a queue run: a join group must be joinable, and an
// output must be as long as the job meant it to be.
#include "core/run/task_checks.h"

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/host/installed_hooks.h"
#include "core/host/one_arg_format.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/task_scan.h"
#include "core/job/transcode_job.h"

#include <string>

namespace {

// Upper bound handed to FormatArgs for the mismatch message, which carries two source paths.
constexpr size_t kJoinMessageLength = 255;
// With 60000 ms expected, an output of 57000 ms still passes and one of 56999 ms is a duration
// error.
constexpr int32_t kDurationToleranceMs = 3000;

// The engine's own stream scan; an output is scanned without the player's identify pass.
int ScanThroughProbes(Task* task, int mode) { return ScanTask(task, mode != 0); }

struct ScanHooks {
    TaskScanner scan = ScanThroughProbes;
};

// The static is built on the first call, so SetTaskScanner works however early it is called.
InstalledHooks<ScanHooks>& Hooks() {
    static InstalledHooks<ScanHooks> hooks;
    return hooks;
}

// True only when a scanner is set and returns 0, the scanner's code for success.
bool Scan(Task* task, int mode) {
    TaskScanner scan = Hooks().Get().scan;
    return scan && scan(task, mode) == 0;
}

// Compares the first video stream of each task. Differing sizes are accepted when scaling is
// enabled, and differing rates when the frame rate preference is set. A task without video counts
// as no difference.
bool VideoDiffers(const Task& task, const Task& member) {
    if (task.videoStreams.empty() || member.videoStreams.empty()) return false;
    const VideoStreamInfo& a = task.videoStreams.front();
    const VideoStreamInfo& b = member.videoStreams.front();
    if (!GetPrefInt("videofilter.scale.enabled") && (a.width != b.width || a.height != b.height)) return true;
    return !GetPrefInt("videofilter.frame.fps") && (a.fpsNum != b.fpsNum || a.fpsDen != b.fpsDen);
}

bool SampleRateDiffers(const Task& task, const Task& member) {
    if (task.audioStreams.empty() || member.audioStreams.empty()) return false;
    return task.audioStreams.front().sampleRate != member.audioStreams.front().sampleRate;
}

// Always false, so that CheckJoin can report the mismatch and return in one statement.
bool ReportJoinMismatch(const char* key, const Task& task, const Task& member) {
    std::string text =
        FormatArgs(CoreStrings().GetString(key), {task.source.str(), member.source.str()}, kJoinMessageLength);
    SendHostEvent(HostEvent::ErrorMessage, HostArg(text.c_str()));
    return false;
}

}  // namespace

void SetTaskScanner(TaskScanner scanner) { Hooks().Set(ScanHooks{scanner ? scanner : ScanThroughProbes}); }

bool Task::CheckJoin(bool checkAudio) {
    Scan(this, 0);
    const bool compareVideo = GetPrefInt("overall.video.enabled") != 0;
    // Sample rates matter only when the audio is encoded anew and no resample rate is set; with a
    // set rate the inputs may differ.
    const bool compareAudio = checkAudio && GetPrefInt("overall.audio.enabled") && !GetPrefInt("overall.audio.copy") &&
                              GetPrefInt("audiofilter.resample.samplerate") == 0;
    // The walk ends at the first task of another group, so members must stand next to each other
    // in the queue. Each is compared with this task, not with its neighbour.
    for (Task* member = GetNextTask(this); member && member->group == group; member = GetNextTask(member)) {
        Scan(member, 0);
        if (compareVideo && VideoDiffers(*this, *member)) return ReportJoinMismatch("JOIN_TIP1", *this, *member);
        if (compareAudio && SampleRateDiffers(*this, *member)) return ReportJoinMismatch("JOIN_TIP2", *this, *member);
    }
    return true;
}

// The verdict goes into this task's state and error; the return value is true on every path.
bool Task::CheckOutputDuration(TranscodeJob* outputJob) {
    if (!outputJob) return true;
    Task* output = AllocTask(outputJob->outputFile.c_str());
    if (!output) return true;
    const bool scanned = Scan(output, 1);
    // A stream that the job enabled but the scan did not find leaves the duration unjudged.
    const bool streamsThere = (!outputJob->audioEnabled || !output->audioStreams.empty()) &&
                              (!outputJob->videoEnabled || !output->videoStreams.empty());
    if (scanned && streamsThere && outputJob->startTime == 0) {
        int32_t expected = outputJob->duration;
        // A job duration of 0 means the whole source. A longer one is cut to the source: 90000 ms
        // asked of a 60000 ms source expects 60000.
        if (expected == 0 || (duration > 0 && expected > duration)) expected = duration;
        // Set through SetTaskError, so a short output ends in Error and never counts as done.
        if (output->duration > 0 && output->duration < expected - kDurationToleranceMs)
            SetTaskError(TaskError::Duration, this);
    }
    // The scanned task belongs to this function and is released whatever the scan gave.
    output->Free();
    return true;
}
