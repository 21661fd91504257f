// The entry points of the Monkey's Audio library that the decoder uses, as
// this program declares them: the library is loaded at run time from
// "audioenc.ape.path" (the compressor loads the same one) and none is linked.
#pragma once

#include <cstdint>

// The interface version this program is written against.
constexpr int kApeInterfaceVersion = 3990;

// 0 when the library serves that interface version.
using ApeGetInterfaceCompatibility = int (*)(int version, int displayWarnings, void* parentWindow);

using ApeDecompressor = void*;
using ApeDecompressCreate = ApeDecompressor (*)(const char* path, int* errorCode);
using ApeDecompressDestroy = void (*)(ApeDecompressor decompressor);
// Up to blocks sample frames into buffer; 0 on success.
using ApeDecompressGetData = int (*)(ApeDecompressor decompressor, char* buffer, intptr_t blocks,
                                     intptr_t* blocksRetrieved);
using ApeDecompressSeek = int (*)(ApeDecompressor decompressor, intptr_t block);
using ApeDecompressGetInfo = intptr_t (*)(ApeDecompressor decompressor, int id, intptr_t parameter1,
                                          intptr_t parameter2);

// The info ids the decoder asks for.
enum ApeInfoId : int {
    ApeInfoSampleRate = 1003,
    ApeInfoBitsPerSample = 1004,
    ApeInfoChannels = 1006,
    ApeInfoBlockAlign = 1007,
    ApeInfoCurrentMs = 2001,
    ApeInfoTotalBlocks = 2002,
    ApeInfoLengthMs = 2003,
    ApeInfoAverageKbps = 2005,
};
