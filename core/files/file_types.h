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
