// What text commands and run control need of windows and players that other
// parts of the GUI make: the external-player preview, the tool windows, the
// queueing dialogs, the device plug-in panel and the built-in browser. Each of
// those parts installs its operations here; until one does, its commands do
// nothing. Every operation runs on the GUI thread; owner may be null.
#pragma once

#include "gui/window_messages.h"

#include <cstdint>
#include <string>

struct Task;

struct CommandServices {
    // --- the external-player preview ---
    // 1 while the player plays (what: 1).
    int (*previewStatus)(int what);
    int (*startPreview)(Task* task, WindowHandle window, uint32_t flags, const char* options);
    // type 0 relative, 2 absolute; waits a moment after the seek.
    int (*seekPreview)(float seconds, int type);
    // One line of the player's slave protocol.
    int (*sendPreviewCommand)(const char* command);
    void (*closeVideoWindow)();
    void (*togglePreviewPause)();

    // --- tool windows ---
    void (*openCropper)(WindowHandle owner);
    void (*openClipper)(WindowHandle owner);
    void (*openTimePage)(WindowHandle owner);

    // --- queueing dialogs: each answers how many tasks it queued ---
    int (*addFilesDialog)(WindowHandle owner);
    int (*addFolder)(const char* folder, bool recursive);
    void (*openAddTrack)(WindowHandle owner);
    // The one-line prompt: the text entered, empty when cancelled.
    std::string (*askLine)(WindowHandle owner, const char* caption, const char* prompt);
    int (*addPath)(const char* path);
    int (*importFeed)(const char* url);
    int (*captureDialog)(WindowHandle owner);
    int (*sequenceDialog)(WindowHandle owner);
    // The watch-folder dialog; the folder watcher restarts afterwards.
    void (*folderWatcherDialog)(WindowHandle owner);
    // The text the user types for the task; empty for none.
    std::string (*askUserInput)(Task* task, WindowHandle owner);

    // --- device plug-ins, browser and splash ---
    // Unloads the loaded plug-in (hiding its panel) and loads the named one in the floating panel.
    void (*loadPlugin)(const char* name, WindowHandle owner);
    void (*showPluginPanel)();
    // Stops the playback in the plug-in's panel: false when no panel exists.
    bool (*stopPanelPlayback)();
    // Opens a folder in the desktop's file manager.
    void (*openFolder)(const char* folder);
    void (*openBrowserWindow)(const char* url, const char* title, int width, int height);
    void (*closeBrowserWindow)();
    void (*closeSplash)();
};

// A null member keeps that operation's default, which does nothing.
void SetCommandServices(const CommandServices& services);
const CommandServices& Services();
