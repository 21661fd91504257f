// What the AAC+ encoder plug-in is told: the bitrate limits of each encoder
// type by channel count, and the configuration file it reads at its start.
#pragma once

#include <cstdint>
#include <string>

struct AacPlusType {
    const char* section;  // of the configuration file
    uint32_t outputType;  // four-character code
    int32_t limits[3][2];  // bit/s, lowest and highest: mono, stereo, more channels
};

// The row of "audioenc.aacplus.type"; null for a type without one.
const AacPlusType* FindAacPlusType(int type);
// Whether bitsPerSecond is within the type's limits for that channel count.
bool AacPlusBitrateFits(int type, int channels, int64_t bitsPerSecond);

struct AacPlusConfig {
    int type = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t bitsPerSecond = 0;
    int v2Enable = 0;
    bool mpeg4 = false;
};
// The configuration text, each line ended by a line feed.
std::string AacPlusConfiguration(const AacPlusConfig& config);
