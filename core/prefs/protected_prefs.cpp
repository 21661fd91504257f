/*
 * Judges a preference by its key, mostly by the last component after lowercasing, and for a node
 * also by its type.
 */
#include "core/prefs/protected_prefs.h"

#include "core/prefs/prefs.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

bool IsProtectedPrefKey(const char* key) {
    if (!key) return false;
    std::string lower(key);
    // The tree reads '/' as '.', so "audioenc/cli/command" names the same key.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c == '/' ? '.' : static_cast<char>(std::tolower(c)); });
    const size_t dot = lower.rfind('.');
    // Without a dot the whole key is the last component; "x/decoderPath" gives "decoderpath",
    // which ends in "path".
    const std::string_view last = std::string_view(lower).substr(dot == std::string::npos ? 0 : dot + 1);
    return last.starts_with("path") || last.ends_with("path") || last == "command" || last == "options" ||
           lower == "muxer.atom.ini";  // its lines are the atom tool's options
}

bool IsLocalUserOnlyPref(const PrefNode& node) {
    return IsProtectedPrefKey(node.fullKey.c_str()) || node.type == PrefType::File || node.type == PrefType::Dir;
}
