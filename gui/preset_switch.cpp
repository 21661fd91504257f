/*
 * Rebuilds the preference tree from its lowest layer on each switch, so no value of the previous
 * preset survives. One flag records that a task's preset lies on top; restoring and saving read it
 * to decide whether the user's settings must be reloaded first.
 */
#include "gui/preset_switch.h"

#include "core/engine/program_start.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/prefs/prefs.h"
#include "gui/data_path.h"
#include "gui/gui_calls.h"

#include <atomic>

namespace {

std::atomic<bool> g_presetApplied{false};

void LoadDefaults() {
    RevertPreferences();
    LoadProgramValueFiles();
}

void LoadUserPrefs() {
    LoadDefaults();
    LoadPresetFile(UserPrefsPath().c_str(), nullptr, false);
    g_presetApplied = false;
}

}  // namespace

int LoadPresetOverDefaults(const char* path, bool log) {
    PumpingLock lock(PrefSwitchMutex(), -1);
    LoadDefaults();
    return LoadPresetFile(path, nullptr, log);
}

void RevertToProgramDefaults() {
    PumpingLock lock(PrefSwitchMutex(), -1);
    LoadDefaults();
    g_presetApplied = false;
}

int ApplyTaskPreset(const std::string& path) {
    // LoadPresetOverDefaults takes the same lock again on this thread, so the lock has to allow
    // nesting.
    PumpingLock lock(PrefSwitchMutex(), -1);
    if (LoadPresetOverDefaults(path.c_str(), true) == 0) {
        g_presetApplied = true;
        return 0;
    }
    // The failed attempt has already reset the tree, so the user's file must be loaded again.
    LoadUserPrefs();
    return -1;
}

void RestoreUserPrefs() {
    PumpingLock lock(PrefSwitchMutex(), -1);
    if (g_presetApplied) LoadUserPrefs();
}

bool TaskPresetApplied() { return g_presetApplied; }

int SaveUserPrefs() { return SaveUserPrefsTo(UserPrefsPath()); }

int SaveUserPrefsTo(const std::string& path) {
    PumpingLock lock(PrefSwitchMutex(), -1);
    if (g_presetApplied) LoadUserPrefs();
    return SavePrefs(path.c_str());
}
