// The entry points of the Monkey's Audio library that the compressor uses,
// as this program declares them: the library is loaded at run time from
// "audioenc.ape.path" and none is linked.
#pragma once

#include "sources/ape_decompress_library.h"

#include <cstdint>

// The input format handed to the compressor (Windows' WAVEFORMATEX layout, 18 bytes).
#pragma pack(push, 1)
struct ApeWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t averageBytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraBytes;
};
#pragma pack(pop)
static_assert(sizeof(ApeWaveFormat) == 18);

using ApeCompressor = void*;
using ApeCompressCreate = ApeCompressor (*)(int* errorCode);
using ApeCompressDestroy = void (*)(ApeCompressor compressor);
// maxAudioBytes -1: the size is not known in advance; headerBytes -1: the
// library makes the WAV header when the file is decompressed. 0 on success.
using ApeCompressStart = int (*)(ApeCompressor compressor, const char* outputFile, const ApeWaveFormat* format,
                                 int maxAudioBytes, int compressionLevel, const void* headerData, int headerBytes);
using ApeCompressAddData = int (*)(ApeCompressor compressor, unsigned char* data, int bytes);  // 0 on success
using ApeCompressFinish = int (*)(ApeCompressor compressor, unsigned char* terminatingData, int terminatingBytes,
                                  int wavTerminatingBytes);
