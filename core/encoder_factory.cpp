/*
 * Creates encoders through two function pointers that the program installs, so this code needs no
 * concrete encoder type. Setting and reading the pair share one mutex; until it is set, both
 * makers return null.
 */
#include "core/encoder_factory.h"

#include "core/audio_encoder.h"
#include "core/video_encoder.h"

#include <mutex>

namespace {

std::mutex g_mutex;
EncoderFactory g_factory{nullptr, nullptr};

// Returns a copy, so the lock is already released when the creation function runs and a slow one
// holds up nobody.
EncoderFactory CurrentFactory() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_factory;
}

}  // namespace

void SetEncoderFactory(const EncoderFactory& factory) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factory = factory;
}

std::unique_ptr<CVideoEncoder> MakeVideoEncoder(int32_t type) {
    EncoderFactory factory = CurrentFactory();
    return factory.createVideo ? factory.createVideo(type) : nullptr;
}

std::unique_ptr<CAudioEncoder> MakeAudioEncoder(int type) {
    EncoderFactory factory = CurrentFactory();
    return factory.createAudio ? factory.createAudio(type) : nullptr;
}
