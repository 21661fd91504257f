/*
 * Keeps one list of plug-ins for each kind and answers numbered operations on them. The loader
 * fills the lists through PublishWinampPlugins, and WinampPluginControl reads or changes an entry
 * by its index. One mutex guards both lists and the configurer, and it is not recursive, so Rescan
 * and the configuration call run without it. Switching an entry on or off also rewrites the
 * preference that a later rescan passes to the loader.
 */
#include "core/engine/winamp_plugin_control.h"

#include "core/engine/source_hooks.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct PluginLists {
    std::mutex mutex;
    std::vector<WinampPluginEntry> lists[2];  // by WinampPluginKind
    WinampPluginConfigurer configurer = nullptr;
};

// Built on first use, so a call made during static initialisation elsewhere still finds a
// constructed mutex.
PluginLists& Lists() {
    static PluginLists lists;
    return lists;
}

// Also the bounds check for `lists`, which is indexed by the kind itself.
bool KnownKind(int kind) { return kind == WinampDspPlugins || kind == WinampInputPlugins; }

// Input plug-ins are listed by the ones switched off, DSP plug-ins by the ones switched on.
void StoreNameList(int kind, const std::vector<WinampPluginEntry>& entries) {
    // With a.dll on and b.dll off, the DSP preference becomes "a.dll", while the same states for
    // input plug-ins would store "b.dll".
    const bool wanted = kind == WinampDspPlugins;
    std::string names;
    for (const WinampPluginEntry& entry : entries) {
        if (entry.enabled != wanted) continue;
        if (!names.empty()) names += ';';
        names += entry.fileName;
    }
    SetPrefString(kind == WinampDspPlugins ? "audiosrc.winamp.enabledDspPlugins" : "audiosrc.winamp.disabledInPlugins",
                  names.c_str());
}

void Rescan() {
    const SourceHooks& hooks = GetSourceHooks();
    if (hooks.freeWinampPlugins) hooks.freeWinampPlugins();
    {
        // The old entries go before the loader runs, so a concurrent caller sees empty lists in
        // between; without a load hook they stay empty.
        std::lock_guard<std::mutex> lock(Lists().mutex);
        for (auto& list : Lists().lists) list.clear();
    }
    if (hooks.loadWinampPlugins)
        hooks.loadWinampPlugins(GetPrefString("audiosrc.winamp.dir"), GetPrefString("audiosrc.winamp.disabledInPlugins"),
                                GetPrefString("audiosrc.winamp.enabledDspPlugins"), GetEngineHost().mainWindow.load());
}

}  // namespace

void PublishWinampPlugins(int kind, std::vector<WinampPluginEntry> entries) {
    if (!KnownKind(kind)) return;
    std::lock_guard<std::mutex> lock(Lists().mutex);
    Lists().lists[kind] = std::move(entries);
}

void SetWinampPluginConfigurer(WinampPluginConfigurer configurer) {
    std::lock_guard<std::mutex> lock(Lists().mutex);
    Lists().configurer = configurer;
}

// Compares whole items and minds the case: "in_mp3.dll;in_wave.dll" holds "in_mp3.dll" but not
// "mp3.dll".
bool WinampListNames(const std::string& list, const std::string& fileName) {
    // Otherwise an empty name would match an empty item, as in "a.dll;;b.dll".
    if (fileName.empty()) return false;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, fileName) == 0) return true;
        start = end + 1;
    }
    return false;
}

int WinampPluginControl(int kind, int operation, int index, char* buffer, int size) {
    if (!KnownKind(kind)) return 0;
    if (operation == WinampPluginRescan) {
        // Outside the lock: the loader publishes its lists through it.
        Rescan();
        return 0;
    }
    std::unique_lock<std::mutex> lock(Lists().mutex);
    // This reference and `entry` below hold only while the lock is held.
    std::vector<WinampPluginEntry>& list = Lists().lists[kind];
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return 0;
    WinampPluginEntry& entry = list[static_cast<size_t>(index)];
    switch (operation) {
        case WinampPluginName: {
            if (!buffer || size <= 0) return 0;
            // An entry without a name still counts: the list walk ends at the first 0.
            const std::string& shown = entry.name.empty() ? entry.fileName : entry.name;
            // With size 5, "Reverb" is cut to "Reve" and 4 is returned.
            const size_t length = std::min(shown.size(), static_cast<size_t>(size - 1));
            std::memcpy(buffer, shown.data(), length);
            buffer[length] = '\0';
            return static_cast<int>(length);
        }
        case WinampPluginEnabled: return entry.enabled ? 1 : 0;
        case WinampPluginSetEnabled:
            // The buffer is only a flag here; its contents are not read.
            entry.enabled = buffer != nullptr;
            StoreNameList(kind, list);
            return 0;
        case WinampPluginConfigure: {
            const WinampPluginConfigurer configurer = Lists().configurer;
            // A copy, because a publish or rescan after the unlock may destroy the entry that the
            // reference names.
            const WinampPluginEntry chosen = entry;
            lock.unlock();  // a configuration dialog may take long
            if (configurer) configurer(kind, chosen);
            return 0;
        }
        default: return 0;
    }
}
