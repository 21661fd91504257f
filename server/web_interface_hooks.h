// What the web interface needs of the program's shell (the GUI): the server is
// built below it, so the program installs these hooks. Until it does, text
// commands are refused, nothing is opened on the desktop and the plug-in
// lists are empty.
#pragma once

#include "core/host/host_event.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The two plug-in lists of prefs/plugin.xml.
enum WebPluginSection { WebPluginInput = 0, WebPluginDsp = 1 };

struct WebPluginEntry {
    std::string id;    // the plug-in's file name
    std::string desc;
    bool enabled = true;
};

struct Task;

struct WebInterfaceHooks {
    // Queues a text command from the network for the GUI thread and returns at
    // once (a command may open a dialog): 0 queued, -1 refused (not a command
    // the network may send, or no main window).
    int (*postRemoteCommand)(const char* text) = nullptr;
    // Queues a call for the GUI thread: 0 queued, -1 when the GUI is gone.
    int (*postToGui)(std::function<void()> call) = nullptr;
    // Waits until done() answers true, keeping the GUI thread's queue moving
    // when called there (timeoutMs < 0: no limit).
    bool (*waitPumping)(const std::function<bool()>& done, int timeoutMs) = nullptr;
    // Opens a web address in the desktop's browser: 0 when the opener started.
    int (*openInBrowser)(const char* url) = nullptr;
    // The plug-ins of a section, in their order.
    std::vector<WebPluginEntry> (*listPlugins)(WebPluginSection section) = nullptr;
    // Switches the plug-in of that exact name: 0, -1 when it is not listed.
    int (*setPluginEnabled)(WebPluginSection section, const char* id, bool enabled) = nullptr;
    // Opens the plug-in's configuration; called on the GUI thread.
    void (*configurePlugin)(WebPluginSection section, const char* id) = nullptr;
    // The player options of a task's preview (its input, audio and video
    // filter options); called on the server thread.
    std::string (*playerOptions)(const Task& task) = nullptr;

    // What the "ui." XML-RPC methods need of the windows; each is called on
    // the GUI thread. The first selected row of the task list (-1: none),
    // which also becomes the cursor of the list's walk over selected rows.
    int (*firstSelectedRow)() = nullptr;
    // The task list's focused row, -1 for none.
    int (*focusedRow)() = nullptr;
    void (*refillTaskList)() = nullptr;
    // A deferred refresh of the main window at that level after that many ticks.
    void (*requestRefresh)(int level, int ticks) = nullptr;
    // Reverts the preferences under the user's rule (it may ask first).
    void (*autoRevertPrefs)() = nullptr;
    // The preview player, answering as gui/player_preview.h does: the
    // task's preview (0 started), stop, pause and a relative seek (0 written).
    int (*startPreview)(Task* task) = nullptr;
    int (*stopPreview)() = nullptr;
    int (*togglePreviewPause)() = nullptr;
    int (*seekPreview)(float seconds) = nullptr;
};

struct HttpServer;

void SetWebInterfaceHooks(const WebInterfaceHooks& hooks);
WebInterfaceHooks GetWebInterfaceHooks();

// A text command for the GUI thread through the installed hook: 0 queued, -1
// refused or no hook.
int PostRemoteCommand(const char* text);

// Sends a host event that carries only numbers (a refresh, a queue change)
// from the server thread without waiting for the GUI: posted to the GUI
// thread when the shell is installed, sent at once otherwise.
void NotifyHostFromServer(HostEvent event, intptr_t first = 0, intptr_t second = 0);

// Closes a server from any thread, the GUI thread too: a handler may be
// waiting for the GUI (a status text of a scan), so the wait for the server
// thread keeps the GUI's queue moving, and nothing is freed before it ended.
void CloseHttpServerPumping(HttpServer* server);
