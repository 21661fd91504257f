// The texts of watched folders: the preference "overall.automation.watchFolders"
// holds entries joined by ';', each a folder, '/' and a file pattern (Windows
// wildcards: '*' and '?', letters in any case, "*.*" for every name). The
// watch-folder dialogs make the entries and the folder watcher cuts them
// again at their last '/', so both use these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct WatchEntry {
    std::string folder;
    std::string pattern;
};

// Cut at the last '/'; an entry without one, or ending with one, watches
// every file ("*.*") of the entry itself or of the text before the '/'.
WatchEntry SplitWatchEntry(std::string_view entry);
// The ';'-separated parts of the list, empty ones left out.
std::vector<std::string> SplitWatchList(std::string_view list);
std::string JoinWatchList(const std::vector<std::string>& entries);
// An entry from a dialog's folder and wildcard fields: the wildcard is cut
// before a " (description)" that follows its first character, an empty one
// is "*.*", and '/' joins it to the folder. Empty when the folder is empty.
std::string MakeWatchEntry(std::string_view folder, std::string_view wildcard);
// A name against one Windows wildcard.
bool MatchesWildcard(std::string_view name, std::string_view pattern);
