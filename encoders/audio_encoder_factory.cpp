#include "core/prefs/pref_access.h"
#include "encoders/audio_encoder_families.h"
#include "encoders/null_audio_encoder.h"

namespace {

std::unique_ptr<CAudioEncoder> MakeFamily(int type) {
    switch (type) {
    case 0: return std::make_unique<CLameMP3>();
    case 1: return std::make_unique<CVorbis>();
    case 2: return std::make_unique<CNeroEncoder>();
    case 3: return std::make_unique<CFaac>();
    case 8: return std::make_unique<CHelixMP3>();
    case 9:
    case 18: return std::make_unique<CFIISMP3>();
    case 11: return std::make_unique<CSpeex>();
    case 12: return std::make_unique<CAmr>();
    case 13: return std::make_unique<CFFmpegAudioEncoder>();
    case 24: return std::make_unique<CGeneric>();
    case 25: return std::make_unique<CNullAudioEncoder>();
    // The in-process and file encoders (4, 17, 22) come with their own classes.
    default: return std::make_unique<CAudioEncoder>();
    }
}

}  // namespace

std::unique_ptr<CAudioEncoder> CreateAudioEncoder(int type) {
    std::unique_ptr<CAudioEncoder> encoder = MakeFamily(type);
    // A negative index would read the current item; a number past the list has no item.
    const char* item = type >= 0 ? GetPrefEnumText("overall.audio.encoder", type) : nullptr;
    encoder->name = item ? item : "";
    CopyTag(encoder->log, encoder->name.c_str());
    return encoder;
}
