/*
 * Makes media sources through the installed factory. Each call works from its own copy of the
 * factory and returns null when the needed function is absent, so callers must check the result.
 */
#include "core/job/source_factory.h"

#include "core/job/audio_source.h"
#include "core/host/installed_hooks.h"
#include "core/job/video_source.h"

namespace {
InstalledHooks<SourceFactory> g_factory;
}

void SetSourceFactory(const SourceFactory& factory) { g_factory.Set(factory); }

std::unique_ptr<CAudioSource> CreateAudioSource(int type) {
    SourceFactory factory = g_factory.Get();
    return factory.createAudio ? factory.createAudio(type) : nullptr;
}

std::unique_ptr<CVideoSource> CreateVideoSource(int type) {
    SourceFactory factory = g_factory.Get();
    return factory.createVideo ? factory.createVideo(type) : nullptr;
}
