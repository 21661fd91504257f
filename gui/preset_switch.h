// Switching the preference tree between the user's settings and a preset.
// The user's settings are the definitions' defaults, the program's own value
// files (kzcore64.xml, defaults.xml) and prefs.xml, loaded in that order as at
// start-up; a preset replaces prefs.xml. Every switch holds PrefSwitchMutex
// (core/prefs/pref_switch_lock.h).
#pragma once

#include <string>

// Reverts to the defaults, loads the program's value files, then the preset
// (logged when log is set): 0, or -1 when the preset cannot be loaded.
int LoadPresetOverDefaults(const char* path, bool log);
// The defaults and the program's value files alone, without prefs.xml.
void RevertToProgramDefaults();

// A task's own preset, marked as applied when it loads. When it cannot be
// loaded the user's settings come back and the result is -1.
int ApplyTaskPreset(const std::string& path);
// The user's settings again when a task's preset is applied; clears the mark.
void RestoreUserPrefs();
bool TaskPresetApplied();
// Saves the user's settings to prefs.xml; a task's preset still applied is
// switched back first, so it is never stored as the user's.
int SaveUserPrefs();
// The same into another file (a preset saved from the user's settings).
int SaveUserPrefsTo(const std::string& path);
