// The file-type table that classifies a path by its extension, with the
// records for disc tracks, capture devices and network streams.
#pragma once

#include <cstdint>
#include <string>

enum FileCategory : uint32_t {
    CategoryAudio = 1,
    CategoryVideo = 2,
    CategorySubtitle = 4,
    CategoryText = 8,
    CategoryScript = 16,  // scripts and cue sheets
    CategoryPlaylist = 32,
};

// FileTypeInfo::formatId: the numbers that the choice of tools and options goes by.
enum FileFormatId : int32_t {
    FormatUnknown = 0,  // the fallback record
    FormatMpegProgram = 1,
    FormatMpeg1Video = 2,  // also Video CD tracks read as files
    FormatMpeg2Video = 3,  // also DVD program streams
    FormatMpegTs = 4,
    FormatAvchd = 5,
    FormatMpeg4Video = 6,
    FormatAc3 = 7,
    FormatDts = 8,
    FormatMpegAudio = 9,
    Format3gpp = 10,
    FormatMp3 = 11,
    FormatMpeg4Audio = 12,
    FormatOggVorbis = 13,
    FormatAac = 14,
    FormatRealAudio = 15,
    FormatRealMedia = 16,
    FormatSpeech = 17,  // AMR and Speex
    FormatMusePack = 18,
    FormatWindowsMediaAudio = 19,
    FormatApe = 20,
    FormatTta = 21,
    FormatFlac = 22,
    FormatWavPack = 23,
    FormatAls = 24,
    FormatMatroskaAudio = 25,
    FormatMatroskaVideo = 26,
    FormatAvi = 27,
    FormatQuickTime = 28,
    FormatWindowsMedia = 29,
    FormatH263 = 30,
    FormatH264 = 31,
    FormatFlashVideo = 32,
    FormatCueSheet = 33,
    FormatM3uPlaylist = 34,
    FormatPlaylist = 35,
    FormatText = 36,
    FormatSubtitle = 38,
    FormatVobSub = 39,
    FormatNetworkStream = 40,
    FormatAvisynth = 41,
    FormatImage = 42,
    FormatAudioCdTrack = 43,
    FormatDvdTrack = 44,
    FormatVcdTrack = 45,
    FormatRawAudio = 46,
    FormatWaveform = 47,
    FormatY4m = 48,
    FormatRawVideo = 49,
    FormatCaptureDevice = 50,
};

struct FileTypeInfo {
    const char* extension;  // lower case, without the dot; "" for the special records
    int32_t formatId;
    const char* description;
    const char* mimeType;
    uint32_t category;
};

constexpr int kFileTypeCount = 72;

// Row n of the table (0 to 71); the fallback record outside that range.
const FileTypeInfo& GetFileTypeByIndex(int n);
const FileTypeInfo& GetFileType(const char* path);
// Every extension of the table, in table order, joined by ';'.
std::string JoinedFileExtensions();

const FileTypeInfo& DvdTrackFileType();
const FileTypeInfo& VcdTrackFileType();
const FileTypeInfo& AudioCdTrackFileType();
const FileTypeInfo& CaptureDeviceFileType();
const FileTypeInfo& NetworkStreamFileType();
const FileTypeInfo& FallbackFileType();
