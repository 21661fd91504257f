// The MEncoder audio source: mencoder decodes the chosen track to bare
// 16-bit PCM on a pipe it inherits. This MEncoder writes no WAVE header to a
// pipe, so the line ends by fixing the channel count and rate the chain
// delivers, and the header is made from them. It needs a video stream in the
// input; an audio-only input fails to open.
#pragma once

#include "core/job/audio_source.h"

#include <string>

class CMEncoderAudioSource : public CAudioSource {
public:
    const char* GetName() override { return "MEncoder"; }
    bool Open(TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;
    void Close() override;

    // The tool's command line writing to descriptor writeFd; fills the
    // header with the format it makes the tool deliver (none: rate 0).
    std::string BuildCommandLine(TranscodeJob* job, int writeFd);
};
