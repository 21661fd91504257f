/*
 * Maps a path to a constant record that gives its format, description, MIME type and category.
 * GetFileType first sorts out paths that are not ordinary files, by prefix or capture device test,
 * and only then looks up the extension in a linear search of the table. What nothing matches gets
 * the fallback record, so callers receive a valid reference in every case. All records are
 * constants with static lifetime, shared by every caller and never freed.
 */
#include "core/files/file_types.h"

#include "kzcommon/file_utils.h"

#include <cstring>

namespace {

// Rows are also addressed by number through GetFileTypeByIndex, so inserting or reordering rows
// changes what an index means. The first row with a matching extension wins: "mpa" stands in rows
// 1 and 5, and a path lookup yields row 1, "MPEG-1 Audio". The last column holds FileCategory
// values. kFileTypeCount must equal the number of rows: with too few rows the rest would be
// zeroed, and the search would compare against a null extension.
const FileTypeInfo kTable[kFileTypeCount] = {
    {"mp2", FormatMpegAudio, "MPEG-1 Layer 2", "audio/mpeg", 1},
    {"mpa", FormatMpegAudio, "MPEG-1 Audio", "audio/mpeg", 1},
    {"mp3", FormatMp3, "MPEG-1 Layer 3", "audio/mpeg", 1},
    {"mp4", FormatMpeg4Video, "MPEG-4 Video", "video/mp4", 2},
    {"m4v", FormatMpeg4Video, "MPEG-4 Video", "video/mp4", 2},
    {"mpa", FormatMpegAudio, "MPEG Audio", "audio/mpeg", 1},
    {"m4a", FormatMpeg4Audio, "MPEG-4 Audio", "audio/mp4", 1},
    {"ac3", FormatAc3, "AC-3 Audio", "audio/x-ac3", 1},
    {"dts", FormatDts, "DTS Audio", "audio/x-dts", 1},
    {"3gp", Format3gpp, "3GPP", "video/3gpp", 2},
    {"3g2", Format3gpp, "3GPP2", "video/3gpp", 2},
    {"ogg", FormatOggVorbis, "Ogg/Vorbis", "application/ogg", 1},
    {"aac", FormatAac, "MPEG-4 AAC", "audio/x-aac", 1},
    {"wav", FormatWaveform, "Waveform", "audio/x-wav", 1},
    {"pcm", FormatRawAudio, "Raw Audio", "audio/x-pcm", 1},
    {"ra", FormatRealAudio, "RealAudio", "audio/x-pn-realaudio", 1},
    {"ram", FormatRealAudio, "RealAudio", "audio/x-pn-realaudio", 1},
    {"amr", FormatSpeech, "AMR NB/WB", "audio/amr", 1},
    {"spx", FormatSpeech, "Speex Audio", "audio/x-speex", 1},
    {"mpc", FormatMusePack, "MusePack", "audio/x-musepack", 1},
    {"wma", FormatWindowsMediaAudio, "Windows Media Audio", "audio/x-ms-wma", 1},
    {"ape", FormatApe, "Monkey's Audio", "audio/x-ape", 1},
    {"tta", FormatTta, "True Audio", "audio/x-tta", 1},
    {"apl", FormatApe, "Monkey's Audio", "audio/x-apl", 1},
    {"flac", FormatFlac, "FLAC Audio", "audio/x-flac", 1},
    {"wv", FormatWavPack, "WavPack Audio", "audio/x-wavpack", 1},
    {"als", FormatAls, "MPEG4 Lossless", "application/octet-stream", 1},
    {"cda", FormatAudioCdTrack, "CD Audio Track", "application/octet-stream", 1},
    {"mpg", FormatMpegProgram, "MPEG Video", "video/mpeg", 2},
    {"mpeg", FormatMpegProgram, "MPEG Video", "video/mpeg", 2},
    {"m1v", FormatMpeg1Video, "MPEG-1 Video ES", "video/mpeg", 2},
    {"m2v", FormatMpeg2Video, "MPEG-2 Video ES", "video/mpeg", 2},
    {"mpv", FormatMpegProgram, "MPEG Video", "video/mpeg", 2},
    {"vdr", FormatMpeg2Video, "MPEG-2 Video", "video/mpeg", 2},
    {"dat", FormatMpeg1Video, "Video CD Track", "video/mpeg", 2},
    {"mka", FormatMatroskaAudio, "Matroska Audio", "audio/x-matroska", 1},
    {"mkv", FormatMatroskaVideo, "Matroska Video", "video/x-matroska", 2},
    {"avi", FormatAvi, "Audio Video Interleave", "video/avi", 2},
    {"rm", FormatRealMedia, "RealMedia", "video/x-pn-realvideo", 2},
    {"rmvb", FormatRealMedia, "RealMedia (VBR)", "application/vnd.rn-realmedia", 2},
    {"mov", FormatQuickTime, "Quick Time", "video/quicktime", 2},
    {"wmv", FormatWindowsMedia, "Windows Media Video", "video/x-ms-asf", 2},
    {"wm", FormatWindowsMedia, "Windows Media", "video/x-ms-wm", 2},
    {"asf", FormatWindowsMedia, "Windows Media Stream", "video/x-ms-asf", 2},
    {"vob", FormatMpeg2Video, "DVD/MPEG2", "video/mpeg", 2},
    {"tp", FormatMpegTs, "MPEG TS", "video/x-mpegts", 2},
    {"ts", FormatMpegTs, "MPEG TS", "video/x-mpegts", 2},
    {"m2ts", FormatAvchd, "AVCHD", "video/x-mpegts", 2},
    {"mts", FormatAvchd, "AVCHD", "video/x-mpegts", 2},
    {"263", FormatH263, "H.263 ES", "application/octet-stream", 2},
    {"264", FormatH264, "H.264 ES", "video/x-mpeg-avc", 2},
    {"avc", FormatH264, "H.264 ES", "video/x-mpeg-avc", 2},
    {"avs", FormatAvisynth, "AviSynth Script", "text/plain", 16},
    {"flv", FormatFlashVideo, "Flash Video", "video/flv", 2},
    {"srt", FormatSubtitle, "Subtitle", "text/plain", 4},
    {"ssa", FormatSubtitle, "Subtitle", "application/octet-stream", 4},
    {"ass", FormatSubtitle, "Subtitle", "application/octet-stream", 4},
    {"sub", FormatVobSub, "VobSub Subtitle", "application/octet-stream", 4},
    {"idx", FormatVobSub, "VobSub Subtitle", "application/octet-stream", 4},
    {"cue", FormatCueSheet, "CUE Sheet", "text/plain", 16},
    {"y4m", FormatY4m, "YUV4MPEG Video", "application/octet-stream", 2},
    {"divx", FormatMpeg4Video, "DivX Video", "video/divx", 2},
    {"yuv", FormatRawVideo, "YUV Raw Video", "application/octet-stream", 2},
    {"yv12", FormatRawVideo, "YV12 Raw Video", "application/octet-stream", 2},
    {"gif", FormatImage, "GIF Image", "image/gif", 2},
    {"jpg", FormatImage, "JPEG Image", "image/jpeg", 2},
    {"jpeg", FormatImage, "JPEG Image", "image/jpeg", 2},
    {"mpo", FormatImage, "Multi-Object Image", "image/mpo", 2},
    {"png", FormatImage, "PNG Image", "image/png", 2},
    {"m3u", FormatM3uPlaylist, "M3U Playlist", "text/plain", 32},
    {"lst", FormatPlaylist, "Playlist", "text/plain", 32},
    {"txt", FormatText, "Plain Text", "text/plain", 8},
};

// These records are found by the form of the path, not by extension, so their extension is empty
// and they stay out of the table, its numbering and the joined list.
const FileTypeInfo kDvdTrack{"", FormatDvdTrack, "DVD Track", "video/mpeg", CategoryVideo};
const FileTypeInfo kVcdTrack{"", FormatVcdTrack, "Video CD Track", "video/mpeg", CategoryVideo};
const FileTypeInfo kAudioCdTrack{"", FormatAudioCdTrack, "Audio CD Track", "x-content/audio-cdda", CategoryAudio};
const FileTypeInfo kCaptureDevice{"", FormatCaptureDevice, "Capture Device", "application/octet-stream", CategoryVideo};
const FileTypeInfo kNetworkStream{"", FormatNetworkStream, "Network Stream", "application/octet-stream", CategoryVideo};
// Category 0 has no bit set, so testing it against any FileCategory value fails.
const FileTypeInfo kFallback{"", FormatUnknown, "", "application/octet-stream", 0};

// Setting bit 0x20 turns an ASCII capital into its small letter ('C' 0x43 becomes 'c' 0x63), so
// "Track01.CDA" matches.
bool EndsWithCdaAnyCase(const char* path) {
    size_t n = std::strlen(path);
    // Shorter paths must leave here, or `tail` would point before the start of the string.
    if (n < 4) return false;
    const char* tail = path + n - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'c' && (tail[2] | 0x20) == 'd' && (tail[3] | 0x20) == 'a';
}

}  // namespace

// Negative and too large numbers get the fallback, so a caller can probe an index without knowing
// the count.
const FileTypeInfo& GetFileTypeByIndex(int n) { return n >= 0 && n < kFileTypeCount ? kTable[n] : kFallback; }

// The order of the tests matters, since one path can satisfy several of them.
const FileTypeInfo& GetFileType(const char* path) {
    if (!path) return kFallback;
    // The disc prefixes contain "://" themselves, so they have to be tested before the network
    // stream check, which would claim them.
    if (std::strncmp(path, "dvd://", 6) == 0) return kDvdTrack;
    if (std::strncmp(path, "vcd://", 6) == 0) return kVcdTrack;
    // Catches ".cda" files before the table search, so the table's "cda" row is reached only by
    // index.
    if (std::strncmp(path, "cdda://", 7) == 0 || EndsWithCdaAnyCase(path)) return kAudioCdTrack;
    // Asked ahead of the general "://" test, so a path accepted here is a capture device even if
    // it contains that mark.
    if (IsCapDevicePath(path)) return kCaptureDevice;
    if (std::strstr(path, "://")) return kNetworkStream;
    // Takes the last dot of the whole path, folders included. For "/music.d/song" the extension
    // becomes "d/song", which no row has, so the result is the fallback.
    const char* dot = std::strrchr(path, '.');
    if (!dot) return kFallback;
    std::string ext;
    // Lowers only A to Z, independent of the locale, because the table is in lower case:
    // "Clip.MKV" gives "mkv".
    for (const char* p = dot + 1; *p; ++p) ext += (*p >= 'A' && *p <= 'Z') ? char(*p + 32) : *p;
    for (const FileTypeInfo& row : kTable)
        if (ext == row.extension) return row;
    return kFallback;
}

// Begins "mp2;mpa;mp3" and lists "mpa" twice, once for each of its rows.
std::string JoinedFileExtensions() {
    std::string out;
    for (const FileTypeInfo& row : kTable) {
        if (!out.empty()) out += ';';
        out += row.extension;
    }
    return out;
}

// These accessors return the very objects that GetFileType returns, so a caller may compare
// addresses to recognise a special record.
const FileTypeInfo& DvdTrackFileType() { return kDvdTrack; }
const FileTypeInfo& VcdTrackFileType() { return kVcdTrack; }
const FileTypeInfo& AudioCdTrackFileType() { return kAudioCdTrack; }
const FileTypeInfo& CaptureDeviceFileType() { return kCaptureDevice; }
const FileTypeInfo& NetworkStreamFileType() { return kNetworkStream; }
const FileTypeInfo& FallbackFileType() { return kFallback; }
