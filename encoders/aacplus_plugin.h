// The Winamp encoder plug-in's entry points after "CreateAudio3" (whose
// coder record is in core/tools/winamp_plugins.h), and its four-character
// codes. End of an encode: PrepareToFinish says the input has ended; the
// coder's encodes, given no input, then give out what it still holds until
// they give nothing; FinishAudio3 completes the output and releases the coder.
#pragma once

#include "core/tools/winamp_plugins.h"

#include <cstdint>

using WinampPrepareToFinish = void (*)(const char* outputFile, WinampAudioCoder* coder);
using WinampFinishAudio = void (*)(const char* outputFile, WinampAudioCoder* coder);
// The description of output type index into description; its code, or 0 past the last.
using WinampGetAudioTypes = int32_t (*)(int32_t index, char* description);

// A four-character code as the plug-ins take it: the first character in the lowest byte.
constexpr uint32_t WinampFourCC(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

constexpr uint32_t kWinampPcmInput = WinampFourCC("PCM ");
