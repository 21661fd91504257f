// CNullAudioEncoder: takes the samples and discards them. The loudness
// pre-pass feeds it so that every stage before the encoder runs as in the
// real encode, while nothing is written.
#pragma once

#include "core/job/audio_encoder.h"

class CNullAudioEncoder : public CAudioEncoder {
public:
    // Nothing to build: there is no tool.
    bool Prepare(TranscodeJob* job) override;
    bool Open(const char* outputFile, Task* task, const char* commandLine) override;
    void Close() override;
    void Finish(int index) override;
    // Accepted, as there is nowhere it could fail to go.
    bool WriteHeader(const void* header) override;
    // The length, without writing anything.
    int WriteAudio(const void* data, int length) override;
    // Paces a caller that polls it; always true.
    bool UpdateProgress(AudioProgress* progress) override;
};
