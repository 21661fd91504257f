// The factories of the encoders. The encoder families are built above the
// core, so the program installs the functions that make them; until then the
// job makes no encoder.
#pragma once

#include <cstdint>
#include <memory>

class CAudioEncoder;
class CVideoEncoder;

struct EncoderFactory {
    std::unique_ptr<CVideoEncoder> (*createVideo)(int32_t type);  // a VideoEncoderType
    std::unique_ptr<CAudioEncoder> (*createAudio)(int type);      // an AudioEncoderType
};

void SetEncoderFactory(const EncoderFactory& factory);
// A new encoder of that type, or null (no factory, or a type it cannot make).
std::unique_ptr<CVideoEncoder> MakeVideoEncoder(int32_t type);
std::unique_ptr<CAudioEncoder> MakeAudioEncoder(int type);
