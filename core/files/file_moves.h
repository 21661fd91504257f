// File operations that never touch what they were not meant for: removal of
// regular files only, moves that replace nothing, and files made exclusively.
#pragma once

#include <string>

// The path itself is a regular file (not a link, folder, device or pipe).
bool IsRegularFile(const std::string& path);
// The two paths name the same existing file (device and inode).
bool IsSameFile(const std::string& first, const std::string& second);
// Removes the path only when it is a regular file, retrying for up to
// retryMs; 0 when it was removed or was not there, -1 when it stays (or is
// something other than a regular file).
int RemoveRegularFile(const std::string& path, int retryMs);
// Moves a file to a name where nothing exists yet; never replaces a file
// there. Across file systems it copies and then removes the original. 0 when moved.
int MoveFileNoReplace(const std::string& from, const std::string& to);
// Copies a regular file, replacing a regular file at the target. 0 when copied.
int CopyFileReplacing(const std::string& from, const std::string& to);
// Copies a regular file to a name where nothing exists yet (made exclusively,
// so never over a file or through a link); a failed copy leaves no file. 0 when copied.
int CopyFileNoReplace(const std::string& from, const std::string& to);
// Makes a new empty file that did not exist before; true when this call made it.
bool CreateNewFile(const std::string& path);
// Makes a new empty file named stem + six random characters + suffix; its
// name, or "" when none could be made.
std::string CreateUniqueFile(const std::string& stem, const std::string& suffix);
