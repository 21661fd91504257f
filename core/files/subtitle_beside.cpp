/*
 * Finds a subtitle file on disk by trying a fixed list of extensions, in order, on a media path
 * stripped of its own.
 */
#include "core/files/subtitle_beside.h"

#include "core/files/path_text.h"

#include <sys/stat.h>

namespace {
constexpr std::string_view kSubtitleExtensions[] = {".sub", ".srt", ".ssa", ".ass"};

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts; a folder does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string FindSubtitleBeside(std::string_view mediaPath) {
    const size_t dot = ExtensionStart(mediaPath);
    if (dot >= mediaPath.size()) return {};
    const std::string base(mediaPath.substr(0, dot));
    for (std::string_view extension : kSubtitleExtensions) {
        std::string candidate = base + std::string(extension);
        if (IsRegularFile(candidate)) return candidate;
    }
    return {};
}
