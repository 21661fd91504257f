// Listing a folder's files for adding them to the queue: one walk for the task
// list's folder scan and the web interface's folder additions.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The extensions of a ';'-separated list ("avi;mkv;mp4"), blanks and empty
// items dropped.
std::vector<std::string> SplitExtensionList(std::string_view list);

// Whether a file name's extension (after its last '.') is one of `extensions`,
// without regard to case; a name without '.' never matches; an empty list
// matches every name that has one.
bool HasListedExtension(std::string_view name, const std::vector<std::string>& extensions);

struct FolderWalk {
    // -1: every level below; 0: the folder alone; n: n levels of sub-folders.
    int depth = 0;
    // Names must match this shell pattern (fnmatch); empty matches all.
    std::string pattern = "*";
    std::vector<std::string> extensions;
};

// Calls `onFile` with the path of each matching file, in name order, sub-folders
// at their place in that order. A symbolic link to a folder is never followed
// (no loops), an unreadable sub-folder is passed by. `onFile` returns false to
// end the whole walk (a full task table). Returns 0, -1 when `folder` itself
// cannot be listed, 1 when `onFile` ended the walk.
int WalkFolderFiles(const std::string& folder, const FolderWalk& walk,
                    const std::function<bool(const std::string& path)>& onFile);
