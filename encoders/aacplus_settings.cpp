/*
 * Keeps one table of AAC encoder types and derives from it both a bitrate check and the plug-in's
 * configuration text. Both find their row through the same bounds-checked lookup, but treat a type
 * outside 0 to 2 differently: the check refuses it, while the text is still made, with an empty
 * section name.
 */
#include "encoders/aacplus_settings.h"

#include "encoders/aacplus_plugin.h"
#include "kzcommon/value_utils.h"

#include <iterator>

namespace {

// A row's position is its type number, so new types go at the end.
constexpr AacPlusType kTypes[] = {
    {"audio_aacplus", WinampFourCC("AACP"), {{8000, 65536}, {16000, 131072}, {96000, 213335}}},
    {"audio_aac", WinampFourCC("AACr"), {{8000, 163840}, {16000, 327680}, {160000, 327680}}},
    {"audio_aacplushigh", WinampFourCC("AACH"), {{8000, 163840}, {96000, 262144}, {8000, 262144}}},
};

}  // namespace

const AacPlusType* FindAacPlusType(int type) {
    return type >= 0 && type < static_cast<int>(std::size(kTypes)) ? &kTypes[type] : nullptr;
}

bool AacPlusBitrateFits(int type, int channels, int64_t bitsPerSecond) {
    const AacPlusType* row = FindAacPlusType(type);
    if (!row) return false;
    // Zero channels also lands in the last column, not just three or more.
    const int column = channels == 1 ? 0 : channels == 2 ? 1 : 2;
    return bitsPerSecond >= row->limits[column][0] && bitsPerSecond <= row->limits[column][1];
}

std::string AacPlusConfiguration(const AacPlusConfig& config) {
    const AacPlusType* row = FindAacPlusType(config.type);
    std::string text;
    text += std::string("[") + (row ? row->section : "") + "]\n";
    text += "samplerate=" + FormatInt(config.sampleRate) + "\n";
    text += "channelmode=" + FormatInt(config.channels) + "\n";
    text += "bitrate=" + FormatInt(config.bitsPerSecond) + "\n";
    text += "v2enable=" + FormatInt(config.v2Enable) + "\n";
    text += "bitstream=" + FormatInt(config.mpeg4 ? 5 : 0) + "\n";
    text += "signallingmode=0\n";
    return text;
}
