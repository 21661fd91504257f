/*
 * Holds one pair of creator functions for the whole process and makes audio and video sources
 * through it, giving null while the matching creator is not set.
 */
#include "core/source_factory.h"

#include "core/audio_source.h"
#include "core/video_source.h"

#include <mutex>

namespace {

std::mutex g_mutex;
SourceFactory g_factory{nullptr, nullptr};

SourceFactory CurrentFactory() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_factory;
}

}  // namespace

void SetSourceFactory(const SourceFactory& factory) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factory = factory;
}

std::unique_ptr<CAudioSource> CreateAudioSource(int type) {
    // Works on a copy, so the lock is already released when the creator runs.
    SourceFactory factory = CurrentFactory();
    return factory.createAudio ? factory.createAudio(type) : nullptr;
}

std::unique_ptr<CVideoSource> CreateVideoSource(int type) {
    SourceFactory factory = CurrentFactory();
    return factory.createVideo ? factory.createVideo(type) : nullptr;
}
