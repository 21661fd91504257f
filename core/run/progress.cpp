/*
 * Works out percentages, speeds, bitrates and estimates for running tasks, the percent of the
 * whole queue and the machine's load. The entry points take JobAccessMutex before they follow a
 * task's job pointer, and the helpers rely on their caller holding it; a job's own mutex is taken
 * after it, never before. UpdateTaskStats stores a task's percent in task->progress, and
 * GetQueueProgress builds on that stored value instead of computing it anew, so the queue figure
 * is only as fresh as the last update.
 */
#include "core/run/progress.h"

#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/tools/cpu_usage.h"
#include "core/host/engine_host.h"
#include "core/job/job_thread_support.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"
#include "platform/cpu_clock.h"
#include "platform/process_figures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A percent younger than this is returned again without being recomputed.
constexpr int64_t kProgressCacheMs = 100;
// Estimates are not made for media of this length or more.
constexpr int64_t kLongestEstimatedMs = 10800000;

// The size of a file in bytes; false when it cannot be read.
bool FileBytes(const std::string& path, int64_t* bytes) {
    struct stat info {};
    // On failure *bytes is left untouched, so callers use it only after a true result.
    if (path.empty() || stat(path.c_str(), &info) != 0) return false;
    *bytes = static_cast<int64_t>(info.st_size);
    return true;
}

// bytes × 8 ÷ 1000 ÷ seconds in kbit/s, rounded up to a multiple of 4; 0 for no time.
int32_t RoundedBitrate(int64_t bytes, float positionSeconds) {
    // 1 kbit/s is 125 bytes per second. The position is cut to whole seconds, so less than one
    // second gives 0. Example: 1,001,250 bytes at 10.9 s make k 1250; the quotient 801 plus 3 is
    // 804, already a multiple of 4.
    const int64_t k = 125 * static_cast<int64_t>(positionSeconds);
    if (k <= 0) return 0;
    return static_cast<int32_t>((bytes / k + 3) & ~int64_t{3});
}

float ComputeProgress(Task& task, int kind) {
    if (!task.job) return -1.0f;
    const int64_t now = GetTime();
    // A tick of 0 means that nothing was computed yet. One tick and one cached percent serve both
    // kinds.
    if (task.progressTick && now - task.progressTick < kProgressCacheMs) return task.progressCache;
    task.progressTick = now;
    if (task.state != TaskState::Encoding && task.state != TaskState::Paused) {
        task.progressCache = 0.0f;
        return 0.0f;
    }
    // Starting from the cached value means that a video without a known duration keeps its last
    // percent, while audio without one gets 0.
    float result = task.progressCache;
    if (kind == ProgressAudio) {
        // Positions are in seconds and durations in milliseconds, hence the factor: 30 s of 120000
        // ms is 3000000 / 120000 = 25 %.
        const int64_t duration = task.audioProgress.duration;
        result = duration > 0 ? LoadShared(task.audioProgress.position) * 100000.0f / static_cast<float>(duration)
                              : 0.0f;
    } else if (kind == ProgressVideo && task.videoProgress.duration > 0) {
        result = LoadShared(task.videoProgress.position) * 1000.0f / static_cast<float>(task.videoProgress.duration) *
                 100.0f;
    }
    if (result > 100.0f) result = 100.0f;
    task.progressCache = result;
    return result;
}

Task* FirstTaskWithJob(const std::vector<Task*>& tasks) {
    for (Task* task : tasks)
        if (task->job) return task;
    return nullptr;
}

bool Finished(TaskState state) {
    return state == TaskState::Done || state == TaskState::Skipped || state == TaskState::Error;
}

// Assumes the rest runs at the average pace so far: 60000 ms at 25 % is 2400 ms per percent, times
// 75 is 180 s. The percent must be above 0, which both callers check first.
int32_t RemainingSeconds(int64_t elapsed, float percent) {
    return static_cast<int32_t>(static_cast<int64_t>(static_cast<float>(elapsed) / percent * (100.0f - percent)) /
                                1000);
}

// The video figures of a job that has a video source.
float UpdateVideoStats(Task& task, TranscodeJob& job, int64_t elapsed) {
    const float p = ComputeProgress(task, ProgressVideo);
    if (p <= 0.0f || p >= 100.0f) return p;
    VideoProgress& video = task.videoProgress;
    const float audioPosition = LoadShared(task.audioProgress.position);
    const int64_t kbPerSecond = (static_cast<int64_t>(video.videoBitrate) + video.audioBitrate) / 8;
    int64_t bytes = 0;
    // The audio file is measured only when the audio does not go into the video output, and only
    // after the first second, because RoundedBitrate needs a whole second to divide by.
    if (audioPosition > 1.0f && (job.separateAudio || !(job.videoEncoderFlags & VideoEncAudioInOutput)) &&
        FileBytes(job.audioOutputFiles[0], &bytes)) {
        task.audioProgress.outputKB = static_cast<int32_t>(bytes / 1024);
        video.audioBitrate = RoundedBitrate(bytes, audioPosition);
    }
    const float position = LoadShared(video.position);
    // Below one second, elapsed / 1000 would be a divisor of 0.
    if (elapsed >= 1000) {
        // Kilobytes handed to the encoder per second.
        if (video.videoData) GetEngineHost().stats.throughput = static_cast<int32_t>(video.videoData / (elapsed / 1000));
        video.fps = static_cast<float>(video.frames) / static_cast<float>(elapsed) * 1000.0f;
        // Media seconds per second of run time: 120 s after 60000 ms is a speed of 2.
        video.speed = position * 1000.0f / static_cast<float>(elapsed);
        // With the flag set the stored size and bitrate are left alone; otherwise they are derived
        // from the growing output file.
        if (!(job.videoEncoderFlags & VideoEncReportsBitrate) && FileBytes(job.outputFile, &bytes)) {
            video.outputKB = static_cast<int32_t>(bytes / 1024);
            video.videoBitrate = RoundedBitrate(bytes, position);
        }
    }
    // Uses the rate read before this call refreshed the bitrates. 1600 + 192 kbit/s is 224 KB/s,
    // which over 600000 ms gives 134400 KB.
    if (video.duration > 0 && video.duration < kLongestEstimatedMs)
        video.estimatedSize = static_cast<int32_t>(static_cast<uint64_t>(kbPerSecond) * video.duration / 1000);
    GetEngineHost().stats.remainingTime = RemainingSeconds(elapsed, p);
    return p;
}

// The audio figures of a job without video that has a first audio source.
float UpdateAudioStats(Task& task, TranscodeJob& job, int64_t elapsed) {
    const float p = ComputeProgress(task, ProgressAudio);
    if (p <= 0.0f || p >= 100.0f) return p;
    AudioProgress& audio = task.audioProgress;
    const CAudioSource& source = *job.audioSources[0];
    audio.bytes = static_cast<int64_t>(source.position);
    // The block size is a divisor, so a header without one leaves the frame count as it was.
    if (source.header.blockAlign) audio.frames = static_cast<int32_t>(audio.bytes / source.header.blockAlign / 125);
    const float position = LoadShared(audio.position);
    int64_t bytes = 0;
    if (position > 0.0f && FileBytes(job.audioOutputFiles[0], &bytes)) audio.bitrate = RoundedBitrate(bytes, position);
    // Kilobytes decoded per second.
    GetEngineHost().stats.throughput = static_cast<int32_t>(audio.bytes * 1000 / 1024 / elapsed);
    audio.speed = position * 1000.0f / static_cast<float>(elapsed);
    // kbit/s times seconds, shifted by 3, gives KB: 192 * 240 / 8 = 5760.
    if (audio.duration > 0)
        audio.estimatedSize = static_cast<int32_t>((static_cast<int64_t>(audio.bitrate) * (audio.duration / 1000)) >> 3);
    GetEngineHost().stats.remainingTime = RemainingSeconds(elapsed, p);
    return p;
}

// Every tool object of a job: its audio sources, its chain of video sources,
// its audio encoders and its video encoder.
struct JobTools {
    // The job keeps ownership of the tools; ToolsUsage uses these lists only while it holds the
    // job's mutex.
    std::vector<CEncoder*> decoders;
    std::vector<CEncoder*> encoders;
};

JobTools ToolsOf(TranscodeJob& job) {
    JobTools tools;
    for (CAudioSource* source : job.audioSources) {
        // OpenJobAudioSources fills the slots from 0 without gaps, so the first null ends them.
        // Encoder slots are tested one by one instead.
        if (!source) break;
        tools.decoders.push_back(source);
    }
    for (CVideoSource* source = job.videoSource; source; source = source->next.get()) tools.decoders.push_back(source);
    for (CAudioEncoder* encoder : job.audioEncoders)
        if (encoder) tools.encoders.push_back(encoder);
    if (job.videoEncoder) tools.encoders.push_back(job.videoEncoder);
    return tools;
}

float SummedCpu(const std::vector<CEncoder*>& tools, bool* measured) {
    float sum = 0.0f;
    for (CEncoder* tool : tools) {
        const float usage = tool->GetCpuUsage();
        // A negative figure means not measured and must not lower the sum. One measured tool is
        // enough to set the flag, which is never cleared here.
        if (usage < 0.0f) continue;
        sum += usage;
        *measured = true;
    }
    return sum;
}

float Megabytes(int64_t bytes) { return static_cast<float>(bytes / 1024) / 1024.0f; }

float ToolsUsage(int kind) {
    bool measured = false;
    float sum = 0.0f;
    int64_t memory = 0;
    QueueSnapshot queue;
    for (Task* task : queue.tasks()) {
        TranscodeJob* job = task->job;
        if (!job) continue;
        std::lock_guard<std::recursive_mutex> hold(job->mutex);
        if (job->phase == JobFinished) continue;
        const JobTools tools = ToolsOf(*job);
        if (kind == ResourceDecoderCpu) sum += SummedCpu(tools.decoders, &measured);
        if (kind == ResourceEncoderCpu) sum += SummedCpu(tools.encoders, &measured);
        if (kind != ResourceMemoryUsed) continue;
        // Tools without a process object add nothing, and a negative reading counts as 0.
        for (const std::vector<CEncoder*>* list : {&tools.decoders, &tools.encoders})
            for (CEncoder* tool : *list)
                if (tool->process) memory += std::max<int64_t>(tool->process->GetMemoryUsage(), 0);
    }
    if (kind == ResourceMemoryUsed) return Megabytes(ProcessResidentBytes(getpid())) + Megabytes(memory);
    // -1 keeps "nothing could be measured" apart from a measured load of 0.
    return measured ? sum : -1.0f;
}

}  // namespace

void CountTaskDone(Task* task) {
    {
        // GetQueueProgress takes the same mutex, so it cannot see the task Done but not yet
        // counted.
        std::lock_guard<std::mutex> lock(JobAccessMutex());
        task->progress = 100.0f;
        task->state = TaskState::Done;
        std::atomic_ref<int32_t>(GetEngineHost().stats.processedFiles).fetch_add(1);
    }
    // Called with the mutex released: it is not recursive, so a host that asked for progress on
    // this thread while being told would block forever.
    SetTaskState(task, TaskState::Done);
}

float Task::GetProgress(int kind) {
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    return ComputeProgress(*this, kind);
}

float GetQueueProgress(Task* task) {
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    QueueSnapshot queue;
    const std::vector<Task*>& tasks = queue.tasks();
    Task* start = task ? task : FirstTaskWithJob(tasks);
    if (!start) {
        // Between two tasks no job runs: count from the next one to do.
        for (Task* candidate : tasks)
            if (!Finished(candidate->state)) {
                start = candidate;
                break;
            }
    }
    int32_t n = GetEngineHost().stats.processedFiles;
    if (!start) return n > 0 ? 100.0f : 0.0f;
    // Without a job, the pass numbers stored in the task are used. Both are raised to at least 1,
    // since passes is a divisor.
    int32_t pass = start->job ? start->job->pass : start->pass;
    int32_t passes = start->job ? start->job->passes : start->passes;
    if (passes < 1) passes = 1;
    if (pass < 1) pass = 1;
    // Files already processed count whole in both sum and n. Example: 2 processed, the start task
    // at 50 % in pass 2 of 2, two more waiting: sum is 2 + (0.5 + 1) / 2 = 2.75, n is 5, the
    // result 55 %.
    float sum = static_cast<float>(n);
    bool encodingMet = false;
    int32_t lastGroup = 0;
    bool started = false;
    for (Task* t : tasks) {
        // Tasks before the start are passed over; the done ones among them enter only through
        // processedFiles.
        if (!started && t != start) continue;
        if (started && t->group != 0 && t->group == lastGroup) continue;  // a join group counts once
        started = true;
        lastGroup = t->group;
        switch (t->state) {
            case TaskState::Encoding:
                sum += (t->progress / 100.0f + static_cast<float>(pass - 1)) / static_cast<float>(passes);
                ++n;
                encodingMet = true;
                break;
            case TaskState::Done:
                // A done task met after the encoding one adds nothing here.
                if (!encodingMet) {
                    sum += 1.0f;
                    ++n;
                }
                break;
            case TaskState::Skipped:
            case TaskState::Error:
                if (!encodingMet) sum += 1.0f;
                ++n;
                break;
            default: ++n; break;
        }
    }
    return n > 0 ? sum * 100.0f / static_cast<float>(n) : 0.0f;
}

float UpdateTaskStats(Task* task, bool detailed) {
    std::lock_guard<std::mutex> lock(JobAccessMutex());
    // Declared outside the branch so that the snapshot the task came from lasts until the function
    // returns.
    std::unique_ptr<QueueSnapshot> queue;
    if (!task) {
        queue = std::make_unique<QueueSnapshot>();
        task = FirstTaskWithJob(queue->tasks());
        if (!task) return 0.0f;
    }
    const int64_t start = task->startTime;
    const int64_t elapsed = start ? static_cast<int32_t>(GetTime() - start) : 0;
    GetEngineHost().stats.taskElapsed = static_cast<int32_t>(elapsed);
    TranscodeJob* job = task->job;
    if (elapsed < 1 || !job) return 0.0f;
    // Same order as in ToolsUsage: JobAccessMutex, then the job's mutex. Reversing it in one place
    // could deadlock.
    std::lock_guard<std::recursive_mutex> hold(job->mutex);
    task->pass = job->pass;
    task->passes = job->passes;
    float p = 0.0f;
    if (!detailed) {
        if (job->videoEnabled) p = ComputeProgress(*task, ProgressVideo);
        else if (job->audioSources[0]) p = ComputeProgress(*task, ProgressAudio);
    } else if (job->videoSource) {
        p = UpdateVideoStats(*task, *job, elapsed);
    } else if (job->audioSources[0]) {
        p = UpdateAudioStats(*task, *job, elapsed);
        if (p <= 0.0f) return p;
    }
    // A result of 0 or -1 does not overwrite the last good percent that GetQueueProgress reads.
    if (p > 0.0f) task->progress = p;
    return p;
}

float GetResourceUsage(int kind) {
    switch (kind) {
        case ResourceDecoderCpu:
        case ResourceEncoderCpu:
        case ResourceMemoryUsed: {
            std::lock_guard<std::mutex> lock(JobAccessMutex());
            return ToolsUsage(kind);
        }
        case ResourceCpuClock: return static_cast<float>(MeasureCpuClock(0));
        case ResourceMemoryFree:
            // The cast makes the product 64 bits wide before multiplying.
            return Megabytes(static_cast<int64_t>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE));
        default: {
            // One meter, made on first use, is shared by all callers under its own mutex, so this
            // figure does not wait for JobAccessMutex.
            static std::mutex meterMutex;
            static std::unique_ptr<CCpuUsage> meter;
            std::lock_guard<std::mutex> lock(meterMutex);
            if (!meter) meter = std::make_unique<CCpuUsage>();
            return meter->GetTotalUsage();
        }
    }
}
