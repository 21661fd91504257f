// The audio encoder that writes an audio format named by a container's rules.
#pragma once

#include <cstdint>

// The AudioEncoderType (the "overall.audio.encoder" item) for the exact,
// case-sensitive format name; FFmpeg (13) for any name not listed.
int32_t GetAudioEncoderIndex(const char* formatName);
