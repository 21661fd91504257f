/*
 * Keeps a ';'-separated string of preset files. The folder setting is resolved to a path without a
 * trailing slash, and that exact form is what a chosen file's folder is compared with before the
 * file is added as a short name or a full path.
 */
#include "gui/ffmpeg_preset_list.h"

#include "core/prefs/pref_access.h"
#include "kzcommon/file_utils.h"

namespace {

bool ListHolds(const std::string& list, const std::string& entry) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, entry) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string FfmpegPresetFolder() {
    std::string folder = GetPrefString("videoenc.ffmpeg.presetDir");
    if (folder.empty() || folder.front() != '/') folder = GetAppPath() + folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool AddPresetFile(std::string& list, const std::string& path, const std::string& presetFolder) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    std::string entry = path;
    // Only a file directly in the folder is shortened: with folder /p, /p/a.xml becomes a, while
    // /p/sub/b.xml stays whole.
    if (path.compare(0, slash, presetFolder) == 0 && slash == presetFolder.size()) {
        entry = path.substr(slash + 1);
        if (const size_t dot = entry.rfind('.'); dot != std::string::npos) entry.erase(dot);
    }
    if (entry.empty() || ListHolds(list, entry)) return true;
    if (!list.empty()) list += ';';
    list += entry;
    return true;
}
