/*
 * Fills a task with streams, sizes and bitrates by running the installed probes. ScanTask sorts
 * the source into disc track, text or playlist, local file or URL; a local file passes through
 * ProbeLocalFile, MarkScanned and ComputeBitrates in that order. Probes run under the engine's
 * scan mutex, so one scan probes at a time. TaskHasStreams marks a task as done and makes later
 * scans return at once.
 */
#include "core/job/task_scan.h"

#include "core/host/core_strings.h"
#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "core/host/host_event.h"
#include "core/host/installed_hooks.h"
#include "core/host/logger.h"
#include "core/host/one_arg_format.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"

#include <cstring>
#include <mutex>

namespace {

InstalledHooks<ScanProbes>& Probes() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static InstalledHooks<ScanProbes> probes;
    return probes;
}

// A probe that is not installed counts as one that failed.
bool Call(bool (*probe)(Task*), Task* task) { return probe && probe(task); }

bool HasStreams(const Task& task) { return !task.audioStreams.empty() || !task.videoStreams.empty(); }

bool IsMp4Family(int32_t formatId) {
    return formatId == FormatMpeg4Video || formatId == Format3gpp || formatId == FormatMpeg4Audio ||
           formatId == FormatQuickTime;
}

void SetStatus(const char* key) {
    // A null key sends an empty argument, which ScanTask does once a local file is finished.
    SendHostEvent(HostEvent::StatusText, key ? HostArg(CoreStrings().GetString(key, 0, key)) : 0);
}

// Why a task has no streams, in words the user reads in the log.
void ReportUnreadable(Task* task, TaskError error, const char* key) {
    // Only the error is recorded; unlike SetTaskError, this leaves the task's state alone.
    task->error = error;
    Logger log("Scan");
    // Without the string table the key still leads the path.
    const std::string fallback = std::string(key) + ": %s";
    log.Log(FormatOneArg(CoreStrings().GetString(key, 0, fallback.c_str()), task->source.str()));
}

// The local file's probes, under the scan mutex.
void ProbeLocalFile(Task* task, const FileTypeInfo& type, bool quick, const ScanProbes& probes) {
    if (type.formatId == FormatAvisynth) {
        SetStatus("scan_stream");
        Call(probes.scriptInfo, task);
        return;
    }
    // Wherever the identify pass can follow, its player reads the file while
    // the media-information tool does; its output is read (or not) after.
    const bool identifyFollows = !quick && type.formatId != FormatImage && type.formatId != FormatWindowsMedia &&
                                 type.formatId != FormatApe;
    std::function<bool(Task*, bool)> identifyAhead =
        identifyFollows && probes.identifyAhead ? probes.identifyAhead(*task) : nullptr;
    // Collects the pass started ahead when there is one, else runs the identify probe now. rescan
    // is true when the media-information probe has already found streams.
    const auto identify = [&](bool rescan) {
        if (identifyAhead) identifyAhead(task, rescan);
        else if (probes.identify) probes.identify(task, rescan);
    };
    // Success alone is not enough: a probe that returns true but leaves no streams still leads to
    // the fallbacks below.
    if (Call(probes.mediaInfo, task) && HasStreams(*task)) {
        const bool skipRest = !task->videoStreams.empty() && std::strcmp(task->videoStreams[0].codec.str(), "DFSC") == 0;
        // Monkey's Audio is not excluded here, though no pass was started ahead for it, so
        // identify then runs the probe directly.
        if (!skipRest && type.formatId != FormatImage && type.formatId != FormatWindowsMedia && !quick) {
            SetStatus("scan_stream");
            identify(true);
        }
    } else if (type.formatId == FormatApe) {
        // Runs even for a quick scan, unlike the identify fallback below.
        Call(probes.apeInfo, task);
    } else if (!quick) {
        identify(false);
        const TranscodeJob* job = task->job;
        const bool remuxOnly = job && !job->muxer && job->videoEncoderType == VideoEncoderMencoder;
        // The MP4 probe comes after identify and is skipped when the job has no multiplexer and
        // its video encoder type is VideoEncoderMencoder.
        if (IsMp4Family(type.formatId) && !remuxOnly) Call(probes.mp4Info, task);
    }
    // Runs last for images, whatever the earlier probes found and also in a quick scan.
    if (type.formatId == FormatImage) Call(probes.imageSequence, task);
}

// The overall bitrate from the size when the probes gave none, and the
// container's share of it. The streams' own figures can add up to more than
// the overall one; the share is then none rather than a negative number.
void ComputeBitrates(Task* task) {
    // Without a duration no rate can be derived, and the division below needs it to be nonzero.
    if (task->duration <= 0) return;
    // Size is in KB and duration in milliseconds: 1000 KB over 10000 ms gives 819200 bits per
    // second. Doubles keep the product from overflowing 32 bits.
    if (task->bitrate == 0)
        task->bitrate = static_cast<int32_t>(static_cast<double>(task->size) * 8 / task->duration * 1024000.0);
    if (task->bitrate <= 0) return;
    double streams = 0;
    for (const AudioStreamInfo& audio : task->audioStreams) streams += audio.bitrate;
    for (const VideoStreamInfo& video : task->videoStreams) streams += video.bitrate;
    // In hundredths of a percent: an overall 1000000 with streams adding up to 980000 gives 200,
    // which is 2%.
    const double overhead = (task->bitrate - streams) * 10000.0 / task->bitrate;
    task->overhead = overhead > 0 ? static_cast<uint16_t>(overhead) : 0;
}

void MarkScanned(Task* task, TaskError noStreamError, const char* key) {
    if (HasStreams(*task)) {
        task->flags |= TaskHasStreams;
        // Only an earlier NoStreams is withdrawn when streams turn up; other errors stay for the
        // user.
        if (task->error == TaskError::NoStreams) task->error = TaskError::None;
    } else {
        ReportUnreadable(task, noStreamError, key);
    }
}

}  // namespace

void SetScanProbes(const ScanProbes& probes) { Probes().Set(probes); }

ScanProbes GetScanProbes() { return Probes().Get(); }

int ScanTask(Task* task, bool quick) {
    if (!task || !task->source || !*task->source.get()) return -1;
    // A quick exit without the lock; the local and URL branches test the flag again once they are
    // about to probe.
    if (task->flags & TaskHasStreams) return 0;
    const char* path = task->source.get();
    const FileTypeInfo& type = task->fileType ? *task->fileType : GetFileType(path);
    // Starts afresh from the file type's category; the bits for streams really found are added at
    // the end.
    task->mediaFlags = static_cast<int32_t>(type.category);
    const ScanProbes probes = GetScanProbes();
    EngineState& state = TheEngineState();

    if (type.formatId == FormatAudioCdTrack) {
        std::lock_guard<std::mutex> lock(state.scanMutex);
        if (!Call(probes.cdTrackInfo, task)) return -1;
        task->flags |= TaskHasStreams;
        return 0;
    }
    if (type.category & (CategoryText | CategoryPlaylist)) {
        // Nothing is probed for these, so the flag here means done, and the stream lists may be
        // empty.
        task->flags |= TaskHasStreams;
        return 0;
    }

    const bool url = std::strstr(path, "://") != nullptr;
    if (url || FileExist(path)) {
        // Only zeros are filled in, so sizes set earlier survive. The target defaults to half the
        // source: 700000 KB gives 350000.
        if (task->size == 0) task->size = static_cast<int32_t>(GetFileKB(path));
        if (task->targetSize == 0) task->targetSize = task->size / 2;
    }
    if (!url) {
        if (!FileExist(path)) {
            ReportUnreadable(task, TaskError::SourceMissing, "scan_missing_file");
            return -1;
        }
        SetStatus("analyze_stream");
        {
            std::lock_guard<std::mutex> lock(state.scanMutex);
            // Another thread may have finished this task while this one waited for the mutex;
            // probing again would repeat its work.
            if (!(task->flags & TaskHasStreams)) {
                ProbeLocalFile(task, type, quick, probes);
                // Both cases store NoStreams; the file's byte count only chooses the message.
                MarkScanned(task, TaskError::NoStreams, GetFileBytes(path) == 0 ? "scan_empty_file" : "scan_no_stream");
            }
        }
        ComputeBitrates(task);
        SetStatus(nullptr);
    } else if (!(task->flags & TaskHasStreams)) {
        SetStatus("scan_stream");
        std::lock_guard<std::mutex> lock(state.scanMutex);
        // The probe's answer is ignored, as MarkScanned judges by the streams it left in the task.
        Call(probes.analyzeStream, task);
        MarkScanned(task, TaskError::NoStreams, "scan_no_stream");
    }

    if (!task->audioStreams.empty()) task->mediaFlags |= CategoryAudio;
    if (!task->videoStreams.empty()) {
        task->mediaFlags |= CategoryVideo;
        // An unset crop size becomes the full picture of the first video stream.
        if (task->cropWidth == 0) task->cropWidth = static_cast<uint32_t>(task->videoStreams[0].width);
        if (task->cropHeight == 0) task->cropHeight = static_cast<uint32_t>(task->videoStreams[0].height);
    }
    // The result rests on the streams present, not on the error field.
    return HasStreams(*task) ? 0 : -1;
}
