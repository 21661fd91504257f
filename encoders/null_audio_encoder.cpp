/*
 * Stands in for an audio encoder by reporting success at every step, so a caller that compares the
 * written length with its own sees a complete write.
 */
#include "encoders/null_audio_encoder.h"

#include <chrono>
#include <thread>

namespace {

constexpr auto kProgressPause = std::chrono::milliseconds(500);

}  // namespace

bool CNullAudioEncoder::Prepare(TranscodeJob*) { return true; }

bool CNullAudioEncoder::Open(const char*, Task* task, const char*) {
    openTask_ = task;
    return true;
}

void CNullAudioEncoder::Close() {}

void CNullAudioEncoder::Finish(int) {}

bool CNullAudioEncoder::WriteHeader(const void*) { return true; }

int CNullAudioEncoder::WriteAudio(const void*, int length) { return length; }

bool CNullAudioEncoder::UpdateProgress(AudioProgress*) {
    // Without this pause a caller polling in a loop would spin at full speed.
    std::this_thread::sleep_for(kProgressPause);
    return true;
}
