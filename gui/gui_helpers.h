// Small helpers that many windows share: the current task, a folder chooser
// bound to a preference, the no-task checks of the crop and clip windows,
// queuing a path with the queued count shown, importing a feed of media
// links, the local web pages in the browser window, and the automatic
// reverting of the preferences. GUI thread, except where said.
#pragma once

#include "gui/window_messages.h"

#include <cstdint>

struct Task;

// The task list's current task with its media information read; with no
// current task, row 0 is selected and becomes current for the next call,
// and the answer is null. Off the GUI thread: the current task as it stands.
Task* GetCurrentTask();
// A folder chosen from the preference's folder on is stored in it: true; false when cancelled.
bool BrowseForPrefFolder(const char* key);

// The crop and clip windows come with the picture tab; they open through these.
using ToolWindowOpener = int (*)(WindowHandle owner, Task* task);
void SetToolWindowOpeners(ToolWindowOpener cropper, ToolWindowOpener clipper);
// 0 shown; -1 without a current task ("NO_FILE" told); 210 when the crop window could not be opened.
int OpenCropper(WindowHandle owner);
// 0 shown; -1 without a current task. A task without a duration is told "duration_error" and opens all the same.
int OpenClipper(WindowHandle owner);

// Queue through the task list, then "%d queued" in the status bar.
Task* AddFileWithStatus(const char* path, const char* alias, int track, int chapter);
// A path ending in ".rss" (exactly) is imported as a feed; anything else is queued.
Task* AddPath(const char* path, const char* alias);
// Queues the items of the feed's channels in order, the first channel
// without items ending the import; a linked ".rss" is imported in turn, but
// no address twice. The last task added, or null.
Task* ImportFeed(const char* url);

// The browser window's size for the program's own pages and the pages it links to.
inline constexpr int kBrowserWidth = 800, kBrowserHeight = 600;
// Starts the main HTTP server unless it runs ("overall.httpd.enabled" becomes
// 1), then shows the address in the browser window; null closes that window.
// 0, or -1 when the server could not be started ("httpd_error" told).
int OpenBrowserWindow(const char* url, const char* caption, int width, int height);
// The local settings page, at the preference subtree of key when given.
int OpenSettingsPage(const char* key);
// The local page GetWebUrl makes of the kind and argument, once the server runs.
int OpenLocalWebPage(int kind, const char* argument, const char* caption, int width, int height);
// A page of the local web interface ("sys/") in the browser window.
int OpenLocalPage(const char* page, const char* caption);
// The main HTTP server's port, the server started first unless it runs; 0 when it cannot start.
int WebServerPort();
// The wizard page with the port, the build and the edition.
int OpenSetupWizard(const char* page);
// The maker's information page for this machine, in the desktop's browser.
int OpenInfoPage();
// A web address in the desktop's browser, anything else with the desktop's opener.
int OpenUrl(const char* path);

// "overall.generic.autoRevert": 1 reverts, 2 asks (a persisted answer is
// stored as 1 or 0); at most once per 200 ms.
void AutoRevertPrefs();
