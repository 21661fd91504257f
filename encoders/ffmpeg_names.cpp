/*
 * Translates format ids and labels into the words an FFmpeg command line takes, through switches
 * and a table that keep no state. Two of the lookups also read preferences on each call, so the
 * same id can give another answer once a setting changes. Null means FFmpeg has no name here, and
 * a caller must test for it before building text. FFmpegStrictOption works on the result of the
 * codec lookups, not on an id or label, and its answer can be appended even when empty.
 */
#include "encoders/ffmpeg_names.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"

#include <cstring>

const char* GetFFmpegVideoCodec(int32_t videoFormat) {
    // Tested ahead of the id, so a format without a case below still gives "copy" rather than
    // null.
    if (GetPrefInt("overall.video.copy")) return "copy";
    switch (videoFormat) {
        case VideoCodecH264: return "libx264";
        case VideoCodecXvid: return "libxvid";
        case VideoCodecMpeg1: return "mpeg1video";
        case VideoCodecMpeg2: return "mpeg2video";
        case VideoCodecMpeg4: return "mpeg4";
        case VideoCodecFlash: return "flv";
        case VideoCodecTheora: return "libtheora";
        case VideoCodecWmv1: return "wmv1";
        case VideoCodecWmv2: return "wmv2";
        case VideoCodecDirac: return "vc2";  // the installed FFmpeg's Dirac encoder
        case VideoCodecRealVideo: return "rv20";
        case VideoCodecH263: return "h263";
        case VideoCodecH263Plus: return "h263p";
        case VideoCodecH261: return "h261";
        case VideoCodecMsMpeg4V2: return "msmpeg4v2";
        case VideoCodecDv: return "dvvideo";
        case VideoCodecMjpeg: return "mjpeg";
        case VideoCodecLjpeg: return "ljpeg";
        case VideoCodecHuffyuv: return "huffyuv";
        case VideoCodecSnow: return "snow";
        default: return nullptr;
    }
}

const char* GetFFmpegAudioCodec(const char* label) {
    static const struct {
        const char* label;
        const char* codec;
    } kCodecs[] = {
        {"MP3", "libmp3lame"}, {"Vorbis", "libvorbis"}, {"LC-AAC", "aac"},       {"WMA 7", "wmav1"},
        {"WMA 8", "wmav2"},    {"AC-3", "ac3"},         {"MP2", "mp2"},          {"Speex", "libspeex"},
        {"PCM", "pcm_s16le"},  {"FLAC", "flac"},        {"ALAC", "alac"},        {"ADPCM", "adpcm_ima_wav"},
        {"Sonic", "sonic"},    {"Sonic LS", "sonicls"},
    };
    if (!label) return nullptr;
    // The match is exact and case-sensitive: "AC-3" gives "ac3", while "ac-3" gives null, and so
    // does "HE-AAC", which has no row.
    for (const auto& c : kCodecs)
        if (std::strcmp(label, c.label) == 0) return c.codec;
    return nullptr;
}

const char* GetFFmpegFormatName(int32_t containerId) {
    // The protocol setting counts only in streaming mode, so its value of 0 does not turn an
    // ordinary file job into RTP.
    if (GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Streaming) &&
        GetPrefInt("overall.streaming.protocol") == 0)
        return "rtp";
    const char* chosen = GetPrefString("videoenc.ffmpeg.format");
    // The chosen text is passed on as it stands, not checked against the names below.
    if (chosen && *chosen) return chosen;
    switch (containerId) {
        case ContainerAvi: return "avi";
        case ContainerMp4: return "mp4";
        case ContainerM4v: return "m4v";
        case ContainerMatroska: return "matroska";
        case ContainerMpeg1: return "vcd";
        case ContainerMpeg2Ps: return "vob";
        case ContainerMpegTs: return "mpegts";
        case ContainerFlv: return "flv";
        case ContainerF4v: return "f4v";
        case ContainerAsf: return "asf";
        case Container3gp: return "3gp";
        case Container3g2: return "3g2";
        case ContainerMov: return "mov";
        case ContainerOgg: return "ogg";
        case ContainerWebm: return "webm";
        case ContainerMjpeg: return "mjpeg";
        case ContainerRealMedia: return "rm";
        case ContainerDv: return "dv";
        case ContainerNut: return "nut";
        default: return nullptr;
    }
}

const char* FFmpegStrictOption(const char* codec) {
    if (!codec) return "";
    // The leading space lets the option follow other text directly. Level -1 admits unofficial
    // extensions to a standard, -2 also experimental encoders.
    if (std::strcmp(codec, "ljpeg") == 0) return " -strict -1";
    if (std::strcmp(codec, "sonic") == 0 || std::strcmp(codec, "sonicls") == 0) return " -strict -2";
    return "";
}
