// The Winamp plug-in lists as the tasking page and the web interface see
// them: the loader publishes what it loaded, and WinampPluginControl names,
// enables, configures and rescans the entries, keeping the preferences that
// name the disabled input and the enabled DSP plug-ins in step.
#pragma once

#include <string>
#include <vector>

enum WinampPluginKind : int {
    WinampDspPlugins = 0,
    WinampInputPlugins = 1,
};

enum WinampPluginOperation : int {
    WinampPluginName = 0,       // the name into the buffer; its length, 0 past the end
    WinampPluginEnabled = 1,    // 1 enabled, 0 disabled or past the end
    WinampPluginSetEnabled = 2, // a non-null buffer enables, null disables
    WinampPluginConfigure = 3,
    WinampPluginRescan = 4,
};

struct WinampPluginEntry {
    std::string fileName;  // in "audiosrc.winamp.dir"
    std::string name;      // input plug-ins: their description; DSP plug-ins: the module's
    bool enabled = false;
};

// Replaces the kind's list by what the loader found.
void PublishWinampPlugins(int kind, std::vector<WinampPluginEntry> entries);
// Opens an entry's own configuration; the loader installs it (null: nothing opens).
using WinampPluginConfigurer = void (*)(int kind, const WinampPluginEntry& entry);
void SetWinampPluginConfigurer(WinampPluginConfigurer configurer);

// Whether a ';'-separated name list holds the file name as one of its items.
bool WinampListNames(const std::string& list, const std::string& fileName);

// kind 0 DSP, 1 input (others answer 0); see WinampPluginOperation. Names are
// cut to size - 1 characters. Operations 2 to 4 answer 0.
int WinampPluginControl(int kind, int operation, int index, char* buffer, int size);
