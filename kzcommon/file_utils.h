// File, folder and path helpers. Results follow the common library's habit:
// nonzero for "yes" from the Is* questions, 0 for success elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

int FileExist(const char* path);
int IsDirectory(const char* path);
// True when the path's top folder exists (the drive of a Windows path).
int IsDriveValid(const char* path);
// A URL (other than a capture address) or a UNC path.
int IsNetworkPath(const char* path);
// A capture-device address ("dshow://...").
int IsCapDevicePath(const char* path);
// Creates the folder and its missing parents; 0 when it exists afterwards.
int MakeDir(const char* path);
// Removes a file, retrying for up to retryMs while it cannot be removed; 0 when removed.
int RemoveFile(const char* path, int retryMs);
uint32_t GetFileKB(const char* path);
int64_t GetFileBytes(const char* path);
// Reads the whole file; the length read, or below 0 on failure.
long long LoadTextFile(const char* path, std::string& buffer);
// Writes the whole file through a temporary file and a rename, so the old
// content survives a failed write; 0 when saved.
int SaveTextFile(const char* path, std::string_view text);
// The program folder, ending in '/'.
const std::string& GetAppPath();

// The folder chooser of the GUI; without one installed nothing is chosen.
// The path holds the start folder and receives the choice. Above 0: chosen.
using BrowseForPathHook = int (*)(const char* title, std::string& path);
void SetBrowseForPathHook(BrowseForPathHook hook);
int BrowseForPath(const char* title, std::string& path);
