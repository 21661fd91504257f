/*
 * Finds how much leading path a list of sources has in common, as a length into the first file's
 * name. It starts from the first file's folder and shortens that with each further file, then cuts
 * back to a whole folder name.
 */
#include "core/output/source_folder.h"

#include "core/files/path_text.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsUrl(const std::string& file) { return file.find("://") != std::string::npos; }

bool HasDrive(const std::string& file) {
    return file.size() >= 2 && std::isalpha(static_cast<unsigned char>(file[0])) && file[1] == ':';
}

size_t SharedPrefix(const std::string& a, const std::string& b, size_t limit) {
    size_t n = 0;
    if (HasDrive(a) && HasDrive(b) && limit >= 2) n = 2;
    while (n < limit && n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

int32_t CommonSourceLength(const std::vector<std::string>& files) {
    if (files.empty() || IsUrl(files.front())) return 0;
    const std::string& first = files.front();
    const char separator = PathSeparator(first);
    const size_t last = first.rfind(separator);
    size_t length = last == std::string::npos ? 0 : last + 1;
    // Comparing neighbours is enough, because the length never grows and the previous file already
    // matched up to it.
    const std::string* previous = &first;
    for (const std::string& file : files) {
        if (length == 0) break;
        if (IsUrl(file)) return 0;
        length = SharedPrefix(*previous, file, length);
        previous = &file;
    }
    // The root a cut must keep: "C:\" with a drive, "/" for an absolute path.
    const size_t root = HasDrive(first) ? 3 : (!first.empty() && first[0] == separator ? 1 : 0);
    while (length > root && first[length - 1] != separator) --length;
    // With the root "C:\", sharing only "C:" gives 2, which ends in no separator and so counts as
    // nothing shared.
    if (length <= root && length > 0 && first[length - 1] != separator) length = 0;
    return static_cast<int32_t>(length);
}
