// The user data folder: prefs.xml, queue.xml, rss.xml, presets, the streaming
// cache and the splash picture live there. "overall.ui.dataDir" chooses it:
// "." is the program folder (the current folder), a name that is not a path is
// first tried as an environment variable holding one, and empty is the
// standard place, $XDG_CONFIG_HOME/velquarion or ~/.config/velquarion (with the
// edition's name added), created when missing. A folder found once is kept for
// the rest of the run; "." and the fallback to the program folder are not.
#pragma once

#include <string>

std::string GetDataPath(const char* fileName);
// prefs.xml in the user data folder, worked out on first use and kept, so that
// the preferences are written back where they were read from even when the
// loaded prefs.xml names another data folder.
const std::string& UserPrefsPath();
// Forgets what was kept (start-up runs again in tests).
void ForgetDataFolder();
