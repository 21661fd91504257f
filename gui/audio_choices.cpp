/*
 * Works out what one audio choice allows or implies for another, without touching a control or
 * storing a preference. The format questions share one table of '|'-joined texts: EncoderFormats
 * picks the row, ListHasItem matches whole items in it, and EncoderProducesFormat and
 * FirstFormatOf build on both. FirstFormatOf also walks the item texts of the format preference,
 * so the spelling in the table has to match those texts exactly. The remaining functions are
 * independent conversions that keep no state between calls.
 */
#include "gui/audio_choices.h"

#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "kzcommon/value_utils.h"

#include <array>

namespace {

// By AudioEncoderType; the command-line encoder, "None" and Opus (whose
// format has no item of its own) produce anything.
constexpr std::array<const char*, AudioEncoderOpus + 1> kEncoderFormats = {
    "MP3",                                  // LAME
    "Vorbis",                               // Vorbis
    "LC-AAC|HE-AAC|HE-AAC V2",              // Nero AAC
    "LC-AAC",                               // FAAC
    "LC-AAC|HE-AAC|HE-AAC V2",              // AAC+
    "LC-AAC|HE-AAC",                        // QuickTime AAC
    "HE-AAC|HE-AAC V2",                     // 3GPP AAC+
    "WMA 9",                                // Windows Media Audio
    "MP3",                                  // Helix MP3
    "MP3",                                  // Fraunhofer MP3
    "MusePack",                             // MusePack
    "Speex",                                // Speex
    "AMR",                                  // AMR
    "MP3|AC-3|LC-AAC|MP2|ALAC|PCM|ADPCM",   // FFmpeg
    "MP3|AC-3|MP2|PCM",                     // MEncoder
    "WavPack",                              // WavPack
    "FLAC",                                 // FLAC
    "APE",                                  // Monkey's Audio
    "MP3",                                  // MP3HD
    "TTA",                                  // TTA
    "Default",                              // ALS
    "OptimFROG",                            // OptimFROG
    "PCM",                                  // PCM
    "ADPCM",                                // ADPCM
    nullptr,                                // command line
    nullptr,                                // none
    "MP2",                                  // TwoLAME
    nullptr,                                // Opus
};

constexpr const char* kFormatKey = "overall.audio.format";

}  // namespace

// An index outside the table also gives null, so callers treat an unknown encoder as unrestricted.
const char* EncoderFormats(int encoder) {
    if (encoder < 0 || encoder >= static_cast<int>(kEncoderFormats.size())) return nullptr;
    return kEncoderFormats[static_cast<size_t>(encoder)];
}

bool ListHasItem(std::string_view list, std::string_view text) {
    while (true) {
        const size_t bar = list.find('|');
        // Without a further bar, substr up to npos is the whole remainder, so the last item is
        // compared before the loop gives up. "AAC" is not found in "LC-AAC|HE-AAC", because only
        // whole items count.
        if (list.substr(0, bar) == text) return true;
        if (bar == std::string_view::npos) return false;
        list.remove_prefix(bar + 1);
    }
}

bool EncoderProducesFormat(int encoder, std::string_view format) {
    const char* formats = EncoderFormats(encoder);
    return !formats || ListHasItem(formats, format);
}

int FirstFormatOf(int encoder) {
    const char* formats = EncoderFormats(encoder);
    if (!formats) return -1;
    // The order of the preference's items decides, not the order within the encoder's list. A null
    // or empty text marks the end of the items and is the only way out without a match.
    for (int item = 1;; ++item) {
        const char* text = GetPrefEnumText(kFormatKey, item);
        if (!text || !*text) return -1;
        if (ListHasItem(formats, text)) return item;
    }
}

AacPlusChoice AacPlusChoiceForFormat(std::string_view format) {
    if (format == "HE-AAC") return {.type = 0, .mode = 1};
    if (format == "HE-AAC V2") return {.type = 0, .mode = 3};
    if (format == "LC-AAC") return {.type = 1, .mode = 1};
    return {};
}

// The steps build on each other: at 300 kbit/s type 0 first becomes 2 and then 1, and at 100 type
// 2 drops back to 0. Type 1 is never changed back, whatever the bitrate. Mode 3 survives at 48 and
// becomes 1 at 49.
void FitAacPlusToBitrate(int kbps, int& mode, int& type) {
    constexpr int kParametricStereo = 3, kStereo = 1;
    constexpr int kHeAac = 0, kLcAac = 1, kHeAacHigh = 2;
    if (kbps > 48 && mode == kParametricStereo) mode = kStereo;
    if (kbps <= 128 && type == kHeAacHigh) type = kHeAac;
    if (kbps > 128 && type == kHeAac) type = kHeAacHigh;
    if (kbps > 256) type = kLcAac;
}

int SampleRateFromText(std::string_view text) { return ParseLeadingInt(text, 0); }

std::string SampleRateItems(std::string_view presets) {
    char separator = '|';
    // The first separator found in this order is the only one used: "8000,11025;16000" splits at
    // ';' alone and gives "8000,11025 Hz|16000 Hz".
    for (char c : {'|', ';', ',', ':'}) {
        if (presets.find(c) != std::string_view::npos) {
            separator = c;
            break;
        }
    }
    std::string items;
    while (!presets.empty()) {
        const size_t end = presets.find(separator);
        const std::string_view item = presets.substr(0, end);
        if (!item.empty()) {
            if (!items.empty()) items += '|';
            items.append(item);
            items += " Hz";
        }
        // Has to come before the removal: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would not end.
        if (end == std::string_view::npos) break;
        presets.remove_prefix(end + 1);
    }
    return items;
}

std::string AudioFileFilter() {
    std::string patterns, each;
    for (int n = 0; n < kFileTypeCount; ++n) {
        const FileTypeInfo& type = GetFileTypeByIndex(n);
        // An empty extension ends the table early.
        if (!*type.extension) break;
        if (type.category != CategoryAudio) continue;
        if (!patterns.empty()) patterns += ';';
        patterns += std::string("*.") + type.extension;
        each += std::string("|") + type.description + " (" + type.extension + ")|*." + type.extension;
    }
    // "*" rather than "*.*": a file name without a dot is a file too.
    return "Audio Files|" + patterns + each + "|All Files|*";
}

int SourceChannelsFor(int channelsValue) {
    switch (channelsValue) {
        case 5: return 4;  // "4 channels"
        case 6: return 6;  // "5.1 channels"
        default: return 2; // the decoder delivers two channels for the rest
    }
}
