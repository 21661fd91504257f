// Where things are on this system: the program folder, the user's
// configuration folder and the temporary folder.
#pragma once

#include <string>

// The folder of the running executable, ending in '/'.
std::string ExecutableFolder();
// $XDG_CONFIG_HOME, else ~/.config: where programs keep their settings, ending in '/'.
std::string UserConfigBase();
// UserConfigBase() + "velquarion" (not created here), ending in '/'.
std::string UserConfigFolder();
// $TMPDIR, else /tmp, ending in '/'.
std::string TempFolder();
