/*
 * Turns a numeric source type into a new source object by indexing one of two constant tables,
 * whose rows pair a display name with a maker function. The public makers check the type against
 * their table and pass the row to MakeFamily, which calls the maker or logs the absent family and
 * returns null. A row's position is its type number, so rows cannot be reordered without changing
 * what a type means. InstallSourceFactory hands both functions to the core and has to run before
 * the core can create sources through them.
 */
#include "sources/source_factory.h"

#include "core/job/audio_source.h"
#include "core/host/logger.h"
#include "core/job/source_factory.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"
#include "sources/ape_decoder.h"
#include "sources/cd_audio_source.h"
#include "sources/decoder_audio_source.h"
#include "sources/ffmpeg_audio_source.h"
#include "sources/ffmpeg_video_source.h"
#include "sources/image_seq_source.h"
#include "sources/jm_video_source.h"
#include "sources/mencoder_audio_source.h"
#include "sources/mencoder_video_source.h"
#include "sources/mplayer_audio_source.h"
#include "sources/video_file_source.h"
#include "sources/vlc_video_source.h"
#include "sources/wave_file_source.h"
#include "sources/wm_video_source.h"

#include <iterator>
#include <string>

namespace {

// Gives the makers of different classes one signature, so that the address of an instantiation
// fits the make field of Family<Base>.
template <typename Base, typename Source>
std::unique_ptr<Base> Make() {
    return std::make_unique<Source>();
}

template <typename Base>
struct Family {
    const char* name;  // the display name of the family's class
    // Null keeps the type number occupied while nothing can be created for it.
    std::unique_ptr<Base> (*make)();
};

// By AudioSourceType; the decoder families fill in their makers as they are built.
const Family<CAudioSource> kAudioFamilies[] = {
    {"Default Audio Source", Make<CAudioSource, CAudioSource>},
    {"MPlayer", Make<CAudioSource, CMplayerSource>},
    {"MEncoder", Make<CAudioSource, CMEncoderAudioSource>},
    {"FFmpeg", Make<CAudioSource, CFFmpegAudioSource>},
    {"Winamp Input Plugins", nullptr},
    {"AVISynth", nullptr},
    {"Default Audio Source", nullptr},  // audio capture
    {"LAME Decoder", Make<CAudioSource, CLameDecoder>},
    {"FLAC Decoder", Make<CAudioSource, CFLACDecoder>},
    {"WavPack Decoder", Make<CAudioSource, CWavPackDecoder>},
    {"APE Decoder", Make<CAudioSource, CAPEDecoder>},
    {"Waveform File", Make<CAudioSource, CWaveFileSource>},
    {"Waveform Channel Composer", Make<CAudioSource, CMultiWaveFileSource>},
    {"CD Audio", Make<CAudioSource, CCDAudioSource>},
};

// By VideoSourceType; any other type is the default source.
const Family<CVideoSource> kVideoFamilies[] = {
    {"MEncoder", Make<CVideoSource, CMEncoderVideoSource>},
    {"FFmpeg", Make<CVideoSource, CFFmpegVideoSource>},
    {"AviSynth", nullptr},  // through the bridge
    {"VLC", Make<CVideoSource, CVLCSource>},
    {"WM Decoder", Make<CVideoSource, CWMVideoSource>},
    {"JM Decoder", Make<CVideoSource, CJMDecSource>},
    {"AviSynth", nullptr},  // through AVIFile
    {"DShow Capture", nullptr},
    {"Image Decoder", NewImageSeqSource},
    {"Default Source", Make<CVideoSource, CVideoFileSource>},  // raw video file
};

template <typename Base>
std::unique_ptr<Base> MakeFamily(const Family<Base>& family, int type) {
    if (family.make) return family.make();
    Logger log;
    log.Log(std::string("The source \"") + family.name + "\" (type " + FormatInt(type) +
            ") is not part of this build");
    return nullptr;
}

}  // namespace

// Type 14 lies past the last row and gives null silently, while type 4 has a row without a maker,
// so its null comes with a log entry.
std::unique_ptr<CAudioSource> MakeAudioSource(int type) {
    // Compared as unsigned, so a negative type is outside the table too.
    if (static_cast<unsigned>(type) >= std::size(kAudioFamilies)) return nullptr;
    return MakeFamily(kAudioFamilies[type], type);
}

std::unique_ptr<CVideoSource> MakeVideoSource(int type) {
    // Type -1 becomes a huge unsigned value and lands here like type 10. Both get the plain
    // CVideoSource, not the CVideoFileSource of row 9.
    if (static_cast<unsigned>(type) >= std::size(kVideoFamilies)) return std::make_unique<CVideoSource>();
    return MakeFamily(kVideoFamilies[type], type);
}

// The order in the braces matters: audio maker first, video maker second.
void InstallSourceFactory() { SetSourceFactory({MakeAudioSource, MakeVideoSource}); }
