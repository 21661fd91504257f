// CAudioEncoder: the base of the audio encoders, declared with what the core
// uses; the encoder family adds its operations. Most audio encoders are
// described by their entry in the codec definitions, under their name.
#pragma once

#include "core/encoder.h"

#include <cstdint>

// Bits of the flags word with a meaning for audio encoders.
enum AudioEncoderFlags : uint32_t {
    RawPcm = 0x1,          // the tool takes bare samples, no WAV header
    ReadsSource = 0x4,     // the tool reads the source file itself
    CaptureConsole = 0x8,  // the tool's console is read for its progress
    TagsItself = 0x20,     // the tool writes the tags; the output is not tagged afterwards
};

class CAudioEncoder : public CEncoder {
public:
    bool IsAudioEncoder() override { return true; }
    const char* GetName() override { return name.c_str(); }
};
