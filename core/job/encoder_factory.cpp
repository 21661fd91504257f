/*
 * Keeps the installed pair of creator functions and passes each request to the one for its kind.
 */
#include "core/job/encoder_factory.h"

#include "core/job/audio_encoder.h"
#include "core/host/installed_hooks.h"
#include "core/job/video_encoder.h"

namespace {
InstalledHooks<EncoderFactory> g_factory;
}

void SetEncoderFactory(const EncoderFactory& factory) { g_factory.Set(factory); }

std::unique_ptr<CVideoEncoder> MakeVideoEncoder(int32_t type) {
    // The pair is copied first, so the null test and the call use the same function.
    EncoderFactory factory = g_factory.Get();
    return factory.createVideo ? factory.createVideo(type) : nullptr;
}

std::unique_ptr<CAudioEncoder> MakeAudioEncoder(int type) {
    EncoderFactory factory = g_factory.Get();
    return factory.createAudio ? factory.createAudio(type) : nullptr;
}
