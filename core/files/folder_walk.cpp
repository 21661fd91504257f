/*
 * Walks a folder tree depth first and passes matching files to a callback. WalkFolderFiles tidies
 * the starting path, and Walk then reads one folder at a time, enters sub-folders by recursion and
 * tests the remaining names against the pattern and the extension list. A stop asked for by the
 * callback travels up through the return value 1, while a failed sub-folder does not end the walk.
 */
#include "core/files/folder_walk.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

// Leading dots go as well, and the case is kept: "avi; .mkv ;;MP4" gives "avi", "mkv" and "MP4".
std::vector<std::string> SplitExtensionList(std::string_view list) {
    std::vector<std::string> out;
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(';', begin);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(begin, end - begin);
        while (!item.empty() && (item.front() == ' ' || item.front() == '.')) item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (!item.empty()) out.emplace_back(item);
        begin = end + 1;
    }
    return out;
}

bool HasListedExtension(std::string_view name, const std::vector<std::string>& extensions) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    if (extensions.empty()) return true;
    std::string_view ext = name.substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& listed) {
        // Equal sizes are checked first, which keeps the comparison inside both strings; the view
        // has no NUL of its own.
        return listed.size() == ext.size() && strncasecmp(listed.data(), ext.data(), ext.size()) == 0;
    });
}

namespace {

// Reads and closes the folder before Walk descends, so a deep tree does not hold one open handle
// per level. Sorting is needed because readdir promises no order.
bool ListNames(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

// 0 done, -1 unlistable, 1 ended by the callback.
int Walk(const std::string& folder, int depth, const FolderWalk& walk,
         const std::function<bool(const std::string&)>& onFile) {
    std::vector<std::string> names;
    if (!ListNames(folder, names)) return -1;
    for (const std::string& name : names) {
        std::string path = folder + '/' + name;
        struct stat info;
        // A name that vanished since the listing is skipped.
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // A depth of 2 becomes 1 and then 0, where sub-folders are no longer entered; -1 stays
            // -1. Only 1 is passed up, so an unreadable sub-folder's -1 is dropped.
            if (depth != 0 && Walk(path, depth < 0 ? -1 : depth - 1, walk, onFile) == 1) return 1;
            continue;
        }
        // A link to a file is kept; broken links and links to folders are skipped.
        if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))) continue;
        // Applies to files only, as folders were handled above. Without flags, fnmatch minds the
        // case and lets "*" match names with a leading dot.
        if (!walk.pattern.empty() && fnmatch(walk.pattern.c_str(), name.c_str(), 0) != 0) continue;
        if (!HasListedExtension(name, walk.extensions)) continue;
        if (!onFile(path)) return 1;
    }
    return 0;
}

}  // namespace

int WalkFolderFiles(const std::string& folder, const FolderWalk& walk,
                    const std::function<bool(const std::string& path)>& onFile) {
    // Trailing slashes would double in the reported paths: "/music//" becomes "/music", while "/"
    // alone is kept.
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return Walk(root, walk.depth, walk, onFile);
}
