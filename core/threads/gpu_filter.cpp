/*
 * Decides what GPU filtering a job needs and runs one filter object from the library for it.
 * GpuFilterFlagsFor turns the size difference and the preferences into a flag word, and the
 * session's Start uses that word to load the library and to create, initialise and open the
 * filter. A failed Start leaves no filter behind, so End can follow it. The library path is shared
 * by the sessions under a mutex, and a change takes effect at the next Start.
 */
#include "core/threads/gpu_filter.h"

#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/media/video_format.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& LibraryPath() {
    static std::string path = "libtelmox64.so";
    return path;
}

// Each failure is shown to the user once per run of the program, then only logged.
void Report(const char* text, std::atomic<bool>& shown) {
    Logger log("VideoDecodeThread");
    // exchange returns the previous value, so the first failure passes 1 and later ones 0, even
    // when two threads fail together.
    log.Write(text, shown.exchange(true) ? 0 : 1);
}

}  // namespace

void SetGpuFilterLibrary(const char* path) {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    LibraryPath() = path ? path : "";
}

uint32_t GpuFilterFlagsFor(const TranscodeJob& job, const VideoFormat& source) {
    uint32_t flags = 0;
    if (source.width != job.format.width || source.height != job.format.height) flags |= GpuScale;
    // Mode 2 skips deinterlacing only when the first video stream is marked 'p'; without a task or
    // stream it deinterlaces. Scaling with mode 1, algorithm 2 and denoise 3 gives 0x10 | 0x2 |
    // 0x2000 = 0x2012.
    if (!GetPrefInt("overall.video.deinterlace")) {
        const int mode = GetPrefInt("videofilter.deint.mode");
        const bool progressive = job.task && !job.task->videoStreams.empty() &&
                                 job.task->videoStreams.front().scanMode == 'p';
        if (mode == 1 || (mode == 2 && !progressive))
            flags |= GetPrefInt("videofilter.deint.algorithm") <= 1 ? GpuDeinterlaceSimple : GpuDeinterlaceBetter;
    }
    const int denoise = GetPrefInt("videofilter.denoise.mode");
    if (denoise == 2) flags |= GpuDenoise2;
    if (denoise == 3) flags |= GpuDenoise3;
    return flags;
}

bool GpuFilterSession::Start(uint32_t flags, const VideoFormat& source, int targetWidth, int targetHeight) {
    static std::atomic<bool> loadShown{false}, initShown{false};
    std::string path;
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        path = LibraryPath();
    }
    if (!library_.Load(path.c_str())) {
        Report("Error loading telmox.dll", loadShown);
        return false;
    }
    auto create = reinterpret_cast<GpuFilterNew>(library_.GetProc("vfNew"));
    delete_ = reinterpret_cast<GpuFilterDelete>(library_.GetProc("vfDelete"));
    // Without "vfDelete" no filter is made, because nothing could destroy it.
    filter_ = create && delete_ ? create() : nullptr;
    if (!filter_ || !filter_->Init(flags, 1) ||
        !filter_->Open(0, 1, source.width, source.height, targetWidth, targetHeight, 1.0f)) {
        if (filter_) delete_(filter_);
        filter_ = nullptr;
        // Freed after the deletion, since the code delete_ points to lives in the library.
        library_.Free();
        Report("Error initializing telmox.dll", initShown);
        return false;
    }
    return true;
}

void GpuFilterSession::End() {
    if (filter_) {
        filter_->Stop(0);
        filter_->Close();
        delete_(filter_);
        filter_ = nullptr;
    }
    library_.Free();
}
