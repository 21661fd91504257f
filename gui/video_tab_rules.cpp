/*
 * Turns the numbers stored in the video preferences into table rows, companion values, settings
 * keys and strip indexes. The functions read no preference and keep no state, so the caller passes
 * the current numbers in and may call them in any order. Rows and texts returned are constants
 * that last as long as the program, so callers need not free or copy them. Numbers without a case
 * get a fallback, which for the format and encoder keys is null and must be tested for.
 */
#include "gui/video_tab_rules.h"

#include "core/prefs/pref_enums.h"

namespace {

constexpr const char* kQualityValues = "99|95|90|85|80|75|70|60|55|50|40|45|30|25|20|15|10";
constexpr const char* kRatioValues = "200|100|90|80|75|70|60|55|50|40|45|30|25|20";
constexpr const char* kSizeValues = "9000|4500|2000|1000|800|700|650|300|200|100|50";
constexpr const char* kBitrateValues =
    "16000|12000|10000|8000|6000|5000|4000|3500|3000|2500|2000|1500|1200|1000|768|512|384|256|192|128|96|80|64";

constexpr RateKind kQuality{"video_quality", "overall.video.quality", "", kQualityValues};
constexpr RateKind kRatio{"bitrate_ratio", "overall.video.bitrateRatio", "%", kRatioValues};
constexpr RateKind kTargetSize{"output_size", "overall.video.targetSize", "MB", kSizeValues};
constexpr RateKind kBitrate{"video_bitrate", "overall.video.bitrate", "Kbps", kBitrateValues};
// The order is fixed by RateKindFor, which indexes this with the list entry less one: entry 1 is
// bufsize, 2 maxrate, 3 minrate.
constexpr RateKind kLimits[] = {
    {"bufsize", "overall.video.bufSize", "Kbit", kBitrateValues},
    {"maxrate", "overall.video.maxrate", "Kbps", kBitrateValues},
    {"minrate", "overall.video.minrate", "Kbps", kBitrateValues},
};

constexpr int kQualityMode = 1;

}  // namespace

const RateKind& RateKindFor(int entry, int mode, int autoBitrate) {
    // An explicit entry wins over the rate mode: entry 2 gives kLimits[1], maxrate, even in
    // quality mode. The range test also keeps the index inside the table.
    if (entry >= 1 && entry <= 3) return kLimits[entry - 1];
    // Tested before autoBitrate, so mode 1 with autoBitrate 2 still shows the quality and not the
    // target size.
    if (mode == kQualityMode) return kQuality;
    if (autoBitrate == 1) return kRatio;
    if (autoBitrate == 2) return kTargetSize;
    return kBitrate;
}

FormatCompanions CompanionsOfFormat(int format) {
    // Audio format 2 is Vorbis, the audio of WebM and Ogg.
    switch (format) {
        case VideoCodecVp8: return {2, ContainerWebm};
        case VideoCodecFlash: return {-1, ContainerFlv};
        case VideoCodecTheora: return {2, ContainerOgg};
        case VideoCodecWmv2:
        case VideoCodecVc1: return {-1, ContainerAsf};
        case VideoCodecRealVideo: return {-1, ContainerRealMedia};
        case VideoCodecDv: return {-1, ContainerDv};
        case VideoCodecHuffyuv:
        case VideoCodecSnow: return {-1, ContainerAvi};
        // The empty braces take the member defaults, -1 and -1, so other formats change nothing.
        default: return {};
    }
}

EncoderCompanions CompanionsOfEncoder(int encoder) {
    switch (encoder) {
        case VideoEncoderX264:
        case VideoEncoderCuda: return {VideoCodecH264, -1};
        case VideoEncoderXvid: return {VideoCodecXvid, -1};
        // Sets the container alone, whereas choosing the Theora format also sets the audio.
        case VideoEncoderTheora: return {-1, ContainerOgg};
        case VideoEncoderWindowsMedia: return {-1, ContainerAsf};
        default: return {};
    }
}

const char* SourceSettingsKey(int source) {
    switch (source) {
        case VideoSourceMencoder: return "videosrc.mencoder";
        case VideoSourceAvisynth: return "videosrc.avisynth";
        case VideoSourceVlc: return "videosrc.vlc";
        case VideoSourceImage: return "videosrc.imagedec";
        case VideoSourceMplayer: return "videosrc.mplayer";
        // Unlike the two functions below, this one has a page for every number and does not return
        // null.
        default: return "overall.decoding";
    }
}

const char* FormatSettingsKey(int format) {
    switch (format) {
        case VideoCodecH264: return "videoenc.x264";
        case VideoCodecXvid: return "videoenc.xvid";
        case VideoCodecTheora: return "videoenc.theora";
        // A web page path and not a settings subtree, so the caller has to tell the two kinds of
        // result apart.
        case VideoCodecVc1: return kWindowsMediaPage;
        case VideoCodecDirac: return "videoenc.dirac";
        case VideoCodecRaw: return "videoenc.dumper";
        default: return nullptr;
    }
}

const char* EncoderSettingsKey(int encoder) {
    switch (encoder) {
        case VideoEncoderX264: return "videoenc.x264";
        case VideoEncoderCuda: return "videoenc.cuda264";
        case VideoEncoderJm: return "videoenc.jm";
        case VideoEncoderVpx: return "videoenc.vpxenc";
        case VideoEncoderTheora: return "videoenc.theora";
        case VideoEncoderVfw: return "videoenc.vfw";
        case VideoEncoderWindowsMedia: return kWindowsMediaPage;
        case VideoEncoderMencoder: return "videoenc.mencoder";
        case VideoEncoderFFmpeg: return "videoenc.ffmpeg";
        case VideoEncoderDirac: return "videoenc.dirac";
        case VideoEncoderImageSequence: return "videoenc.imageseq";
        case VideoEncoderFrameDumper: return "videoenc.dumper";
        case VideoEncoderX264Remote: return "videoenc.x264remote";
        default: return nullptr;
    }
}

int StripIndexOfEncoder(int encoder) {
    // Relies on the encoder numbers from X264 to Vpx following the order of the strip's pages, one
    // place further on. A number inserted between them shifts the later pages.
    if (encoder >= VideoEncoderX264 && encoder <= VideoEncoderVpx) return encoder + 1;
    switch (encoder) {
        case VideoEncoderVfw: return 8;
        case VideoEncoderMencoder: return 10;
        case VideoEncoderFFmpeg: return 7;
        case VideoEncoderImageSequence: return 9;
        default: return 0;
    }
}
