/*
 * Converts watched folders between the stored list, its single entries and their folder and
 * pattern, and tests file names against a pattern. MakeWatchEntry and JoinWatchList build the
 * text; SplitWatchList and SplitWatchEntry take it apart again. Nothing is escaped, so an entry
 * must not contain ';'.
 */
#include "gui/watch_entries.h"

#include <cctype>

namespace {

constexpr std::string_view kEveryFile = "*.*";

bool SameLetter(char a, char b) {
    // The casts matter: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// '*' and '?' with backtracking to the last star: linear in practice, no recursion.
bool GlobMatches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        // The star is tested first, or a '*' in the name would use it up as an ordinary letter.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // The last star takes one more character and the rest is tried again. For "abab" and
            // "*ab" the first "ab" leaves name over, so the star grows to "ab" and the second one
            // matches.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

WatchEntry SplitWatchEntry(std::string_view entry) {
    const size_t cut = entry.rfind('/');
    // Without a '/' the whole text is the folder, not a pattern.
    if (cut == std::string_view::npos) return {std::string(entry), std::string(kEveryFile)};
    WatchEntry split{std::string(entry.substr(0, cut)), std::string(entry.substr(cut + 1))};
    if (split.pattern.empty()) split.pattern = kEveryFile;
    // The root folder keeps its one separator.
    if (split.folder.empty()) split.folder = "/";
    return split;
}

std::vector<std::string> SplitWatchList(std::string_view list) {
    std::vector<std::string> entries;
    while (!list.empty()) {
        const size_t end = list.find(';');
        std::string_view part = list.substr(0, end);
        if (!part.empty()) entries.emplace_back(part);
        if (end == std::string_view::npos) break;
        // Drops the separator too, so "a;;b;" yields "a" and "b".
        list.remove_prefix(end + 1);
    }
    return entries;
}

std::string JoinWatchList(const std::vector<std::string>& entries) {
    std::string joined;
    for (const std::string& entry : entries) {
        if (!joined.empty()) joined += ';';
        joined += entry;
    }
    return joined;
}

std::string MakeWatchEntry(std::string_view folder, std::string_view wildcard) {
    if (folder.empty()) return {};
    const size_t description = wildcard.find(" (");
    // "*.avi (AVI files)" becomes "*.avi".
    if (description != std::string_view::npos && description > 0) wildcard = wildcard.substr(0, description);
    if (wildcard.empty()) wildcard = kEveryFile;
    std::string entry(folder);
    if (entry.back() != '/') entry += '/';
    return entry.append(wildcard);
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    // Needed because the plain match would demand a dot and miss a name such as "README".
    if (pattern == kEveryFile) return true;
    if (GlobMatches(name, pattern)) return true;
    // As on Windows, "name.*" also matches the bare "name".
    return pattern.size() > 2 && pattern.ends_with(".*") && GlobMatches(name, pattern.substr(0, pattern.size() - 2));
}
