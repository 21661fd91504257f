/*
 * Turns an audio encoder type number into an encoder object that is ready to be named in logs. The
 * switch picks the class, then the factory sets the name from the preference list and copies it
 * into the log tag. The result is never null, because a number without a case gets the base class.
 */
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "encoders/aacplus_encoder.h"
#include "encoders/ape_encoder.h"
#include "encoders/audio_encoder_families.h"
#include "encoders/null_audio_encoder.h"
#include "encoders/pcm_encoder.h"

namespace {

std::unique_ptr<CAudioEncoder> MakeFamily(int type) {
    switch (type) {
    case AudioEncoderLame: return std::make_unique<CLameMP3>();
    case AudioEncoderVorbis: return std::make_unique<CVorbis>();
    case AudioEncoderNeroAac: return std::make_unique<CNeroEncoder>();
    case AudioEncoderFaac: return std::make_unique<CFaac>();
    case AudioEncoderAacPlus: return std::make_unique<CAACPlus>();
    case AudioEncoderHelixMp3: return std::make_unique<CHelixMP3>();
    // Two types share one class here; they still differ in name, which comes from the type number
    // and not from the class.
    case AudioEncoderFraunhoferMp3:
    case AudioEncoderMp3Hd: return std::make_unique<CFIISMP3>();
    case AudioEncoderSpeex: return std::make_unique<CSpeex>();
    case AudioEncoderAmr: return std::make_unique<CAmr>();
    case AudioEncoderApe: return std::make_unique<CApe>();
    case AudioEncoderPcm: return std::make_unique<CPcm>();
    case AudioEncoderFFmpeg: return std::make_unique<CFFmpegAudioEncoder>();
    case AudioEncoderCommandLine: return std::make_unique<CGeneric>();
    case AudioEncoderNone: return std::make_unique<CNullAudioEncoder>();
    default: return std::make_unique<CAudioEncoder>();
    }
}

}  // namespace

std::unique_ptr<CAudioEncoder> CreateAudioEncoder(int type) {
    std::unique_ptr<CAudioEncoder> encoder = MakeFamily(type);
    // A negative index would read the current item; a number past the list has no item.
    const char* item = type >= 0 ? GetPrefEnumText("overall.audio.encoder", type) : nullptr;
    // Covers both a negative type and one past the list, as a null pointer must not be assigned to
    // the string.
    encoder->name = item ? item : "";
    // Has to follow the naming, since the tag is taken from the name just set.
    CopyTag(encoder->log, encoder->name.c_str());
    return encoder;
}
