// What the engine needs of the media sources at start-up and shutdown: the
// Winamp plug-in lists and the disc access layer. The sources are built above
// the core, so the program installs these hooks; without them there are no
// plug-ins and no disc access.
#pragma once

struct SourceHooks {
    // Loads the input plug-ins of the folder except the disabled ones, and the
    // DSP plug-ins named in enabledDsp ("a.dll;b.dll") with parentWindow as the
    // parent of their dialogs.
    void (*loadWinampPlugins)(const char* folder, const char* disabledInputs, const char* enabledDsp,
                              void* parentWindow);
    void (*freeWinampPlugins)();
    void (*openDiscAccess)();
    void (*closeDiscAccess)();
};

void SetSourceHooks(const SourceHooks& hooks);
const SourceHooks& GetSourceHooks();
