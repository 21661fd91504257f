/*
 * Gives each encoder family its own bitrate estimate, read from the preferences at the time of the
 * call, so a changed setting shows at once. Most families go through one helper that chooses
 * between a set bitrate and a figure derived from the quality setting. The task argument is not
 * used for the estimates. One family also replaces the way its tool is started, and another limits
 * its bitrate range by the chosen format.
 */
#include "encoders/audio_encoder_families.h"

#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "kzcommon/value_utils.h"

#include <cstring>

namespace {

// The current item text of an enumeration; "" when it has none.
const char* CurrentItem(const char* key) {
    // Index -1 asks for the item now selected.
    const char* text = GetPrefEnumText(key, -1);
    return text ? text : "";
}

bool IsFormat(const char* format) { return std::strcmp(CurrentItem("overall.audio.format"), format) == 0; }

// The bitrate key in a rate mode, else the quality key's value.
int ModeEstimate(const char* modeKey, const char* bitrateKey, int quality) {
    // A mode of zero means quality; callers work out the quality figure beforehand in either case.
    return GetPrefInt(modeKey) ? GetPrefInt(bitrateKey) : quality;
}

}  // namespace

int CLameMP3::GetBitrate(Task*) {
    // A higher quality number means a lower bitrate: 0 gives 312 and 4 gives 216.
    return ModeEstimate("audioenc.lame.mode", "audioenc.lame.bitrate", 312 - 24 * GetPrefInt("audioenc.lame.quality"));
}

int CVorbis::GetBitrate(Task*) {
    return ModeEstimate("audioenc.vorbis.mode", "audioenc.vorbis.bitrate", GetPrefInt("audioenc.vorbis.quality") / 2);
}

int CNeroEncoder::GetBitrate(Task*) {
    const int q = GetPrefInt("audioenc.nero.quality");
    // The mask rounds down to a multiple of 8. A quality of 100 gives 96 + 8 = 104 here, 200 for
    // LC-AAC and 96 + 16 = 112 for HE-AAC.
    int estimate = (q & 0xFFF8) + 8;
    if (IsFormat("LC-AAC")) estimate = (2 * q) & 0xFFF8;
    else if (IsFormat("HE-AAC")) estimate = (q & 0xFFF8) + 16;
    return ModeEstimate("audioenc.nero.mode", "audioenc.nero.bitrate", estimate);
}

int CFaac::GetBitrate(Task*) {
    return ModeEstimate("audioenc.faac.mode", "audioenc.faac.bitrate", GetPrefInt("audioenc.faac.quality"));
}

int CHelixMP3::GetBitrate(Task*) { return ModeEstimate("audioenc.helixmp3.mode", "audioenc.helixmp3.bitrate", 0); }

int CFIISMP3::GetBitrate(Task*) {
    const int mode = GetPrefInt("audioenc.fraunhofer.mode");
    // A nonzero mode sets the estimate by itself, with lower modes higher: mode 4 gives 96. Mode 0
    // uses the bitrate preference divided by 1000, so 128000 gives 128.
    return mode ? (10 - mode) * 16 : GetPrefInt("audioenc.fraunhofer.bitrate") / 1000;
}

bool CFIISMP3::Open(const char*, Task* task, const char* commandLine) {
    openTask_ = task;
    // The process object must exist before Run is called on it below. A null or empty command line
    // is reported as empty text and then fails without starting anything.
    CreateProcessObject(PipeStdin);
    SendHostEvent(HostEvent::CommandLine, HostArg(commandLine ? commandLine : ""));
    if (!commandLine || !*commandLine || !process->Run(commandLine)) {
        Close();
        return false;
    }
    return true;
}

int CSpeex::GetBitrate(Task*) {
    return ModeEstimate("audioenc.speex.mode", "audioenc.speex.bitrate", GetPrefInt("audioenc.speex.quality"));
}

int CAmr::GetBitrate(Task*) {
    // The codec setting selects which of two lists is read, and the estimate is the number its
    // current item's text begins with.
    return ParseLeadingInt(CurrentItem(GetPrefInt("audioenc.amr.codec") ? "audioenc.amr.modewb" : "audioenc.amr.modenb"));
}

int CFFmpegAudioEncoder::GetBitrate(Task*) {
    const int bitrate = GetPrefInt("audioenc.ffmpeg.bitrate");
    // Integer division rounds down to a step of 32, or 64 for AC-3: 150 gives 128 for MP3, and 440
    // gives 384 for AC-3.
    if (IsFormat("MP2") || IsFormat("MP3")) return bitrate / 32 * 32;
    if (IsFormat("AC-3")) return bitrate / 64 * 64;
    return bitrate;
}

uint32_t CFFmpegAudioEncoder::GetBitrateRange() {
    uint32_t high = 0;
    if (IsFormat("MP2")) high = 384;
    else if (IsFormat("MP3")) high = 320;
    else if (IsFormat("LC-AAC")) high = 576;
    else if (IsFormat("AC-3")) high = 640;
    // Packs the highest rate into the upper 16 bits and the lowest, 32, into the lower: MP3 gives
    // 320 * 65536 + 32 = 20971552. Other formats give 0.
    return high ? high << 16 | 32 : 0;
}
