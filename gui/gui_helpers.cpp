/*
 * Turns window commands into calls on the task list, the preferences and the browser window. Paths
 * go through AddPathOnce, which hands feeds to ImportFeedOnce and gets their links back one by
 * one; both share one set of fetched addresses per import. The openers of local pages pass
 * EnsureMainServer before they build an address, because the port is part of it, and end in
 * OpenBrowserWindow. The state kept between calls is the server flag, the two tool window openers
 * and the time of the last revert check.
 */
#include "gui/gui_helpers.h"

#include "core/engine/web_server_link.h"
#include "core/engine/web_urls.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "gui/command_services.h"
#include "gui/dlg_main_base.h"
#include "gui/file_list.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/preset_switch.h"
#include "gui/rss_feed.h"
#include "gui/startup_state.h"
#include "gui/web_links.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <set>
#include <string>

namespace {

constexpr int kCropWindowFailed = 210;
constexpr int64_t kRevertIntervalMs = 200;
constexpr int32_t kPersistBit = 0x10;
constexpr int kSettingsWidth = 780, kSettingsHeight = 600;
constexpr int kWizardWidth = 1050, kWizardHeight = 808;

bool g_browserServerStarted = false;
int64_t g_lastRevertMs = 0;

// Until openers are installed these two answer with a failure code, so both pointers can be called
// without a null test.
int NoCropWindow(WindowHandle, Task*) { return kCropWindowFailed; }
int NoClipWindow(WindowHandle, Task*) { return -1; }
ToolWindowOpener g_cropper = NoCropWindow;
ToolWindowOpener g_clipper = NoClipWindow;

void Tell(HostEvent event, const char* key) { SendHostEvent(event, HostArg(GuiText(key))); }

// Started here or at start-up, and not stopped since.
bool MainServerRuns() { return GetEngineHost().httpPort != 0 && (g_browserServerStarted || TheStartup().webServerRuns); }

// 0 when the main server runs, started here when it did not.
int EnsureMainServer() {
    if (MainServerRuns()) return 0;
    SetPrefInt("overall.httpd.enabled", 1);
    if (StartHttpServer() != 0) {
        Tell(HostEvent::ErrorMessage, "httpd_error");
        return -1;
    }
    // Makes MainServerRuns answer true from now on, as long as the host reports a port other than
    // 0.
    g_browserServerStarted = true;
    return 0;
}

// AddPath and ImportFeed call this once, after nested feeds have ended, so caption and count are
// not reset between the items.
void ShowCountAndRestoreCaption() {
    if (CDlgMainBase* main = MainWindow()) main->SetCaption(nullptr);
    TheFileList().ShowQueuedCount();
}

Task* ImportFeedOnce(const std::string& url, std::set<std::string>& fetched);

// The suffix test is case-sensitive: for "news.rss" the compare starts at 8 - 4 = 4 and matches,
// while "news.RSS" goes to the task list as a file. The length test keeps that subtraction from
// wrapping around on short paths.
Task* AddPathOnce(const char* path, const char* alias, std::set<std::string>& fetched) {
    std::string text(path ? path : "");
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, ".rss") == 0) return ImportFeedOnce(text, fetched);
    return TheFileList().AddFile(path, alias, 0, 0);
}

Task* ImportFeedOnce(const std::string& url, std::set<std::string>& fetched) {
    // A feed that links to itself, or feeds that link to each other, end here.
    if (!fetched.insert(url).second) return nullptr;
    std::string reply = HttpGet(url.c_str());
    CRssFeed feed;
    Task* last = nullptr;
    // An empty or unparsable reply is not reported here; the import just answers null.
    if (!reply.empty() && feed.Parse(reply, url.c_str())) {
        for (const FeedChannel& channel : feed.channels) {
            if (channel.items.empty()) break;
            for (const FeedItem& item : channel.items) {
                if (CDlgMainBase* main = MainWindow()) main->SetCaption(GuiText("fetch_rss"));
                // A null answer, such as that of a feed already fetched, keeps the earlier result:
                // a task from item 1 and null from item 2 return item 1's task.
                if (Task* task = AddPathOnce(item.link.c_str(), item.title.c_str(), fetched)) last = task;
            }
        }
    }
    return last;
}

}  // namespace

Task* GetCurrentTask() {
    CFileList& list = TheFileList();
    if (!IsGuiThread()) return list.currentTask;
    if (Task* task = list.currentTask) {
        ScanTask(task, false);
        return task;
    }
    list.SelectRow(0, true);
    return nullptr;
}

bool BrowseForPrefFolder(const char* key) {
    std::string folder = GetPrefString(key);
    // The string goes in as the starting folder and comes back as the choice, so it is stored only
    // after a positive answer.
    if (BrowseForPath(GuiText("browse_folder"), folder) <= 0) return false;
    SetPrefString(key, folder.c_str());
    return true;
}

// Null puts the failing default back, which keeps the pointers callable.
void SetToolWindowOpeners(ToolWindowOpener cropper, ToolWindowOpener clipper) {
    g_cropper = cropper ? cropper : NoCropWindow;
    g_clipper = clipper ? clipper : NoClipWindow;
}

int OpenCropper(WindowHandle owner) {
    Task* task = GetCurrentTask();
    if (!task) {
        Tell(HostEvent::InfoMessage, "NO_FILE");
        return -1;
    }
    // Whatever non-zero code the opener gives becomes 210, so callers have just 0, -1 and 210 to
    // tell apart.
    return g_cropper(owner, task) == 0 ? 0 : kCropWindowFailed;
}

int OpenClipper(WindowHandle owner) {
    Task* task = GetCurrentTask();
    if (!task) {
        Tell(HostEvent::InfoMessage, "NO_FILE");
        return -1;
    }
    if (task->duration <= 0) Tell(HostEvent::ErrorMessage, "duration_error");
    return g_clipper(owner, task);
}

Task* AddFileWithStatus(const char* path, const char* alias, int track, int chapter) {
    Task* task = TheFileList().AddFile(path, alias, track, chapter);
    TheFileList().ShowQueuedCount();
    return task;
}

Task* AddPath(const char* path, const char* alias) {
    // The set lives for this one call: a feed is fetched once within it, but a later call can
    // import it again.
    std::set<std::string> fetched;
    Task* task = AddPathOnce(path, alias, fetched);
    ShowCountAndRestoreCaption();
    return task;
}

Task* ImportFeed(const char* url) {
    std::set<std::string> fetched;
    Task* task = url ? ImportFeedOnce(url, fetched) : nullptr;
    ShowCountAndRestoreCaption();
    return task;
}

int OpenBrowserWindow(const char* url, const char* caption, int width, int height) {
    if (!url) {
        Services().closeBrowserWindow();
        return 0;
    }
    if (EnsureMainServer() != 0) return -1;
    Services().openBrowserWindow(url, caption ? caption : "", width, height);
    return 0;
}

// The local pages name the server's port, so the server starts before their address is made.
int OpenSettingsPage(const char* key) {
    if (EnsureMainServer() != 0) return -1;
    std::string url = "http://localhost:" + FormatInt(GetEngineHost().httpPort) + "/prefs/";
    if (key && *key) url += std::string("?path=") + key;
    return OpenBrowserWindow(url.c_str(), GuiText("menu_settings"), kSettingsWidth, kSettingsHeight);
}

int OpenLocalWebPage(int kind, const char* argument, const char* caption, int width, int height) {
    if (EnsureMainServer() != 0) return -1;
    char url[1024];
    // Zero means that no address was made; url is then not used.
    if (GetWebUrl(kind, argument, url, sizeof url) == 0) return -1;
    return OpenBrowserWindow(url, caption, width, height);
}

int OpenLocalPage(const char* page, const char* caption) {
    return OpenLocalWebPage(WebUrlPage, page, caption, kBrowserWidth, kBrowserHeight);
}

int WebServerPort() { return EnsureMainServer() == 0 ? GetEngineHost().httpPort : 0; }

int OpenSetupWizard(const char* page) {
    if (EnsureMainServer() != 0) return -1;
    std::string url = std::string(page ? page : "") + "?p=" + FormatInt(GetEngineHost().httpPort) + "&b=" + FormatInt(kBuildNumber);
    if (!TheStartup().editionTag.empty()) url += "&e=" + TheStartup().editionTag;
    return OpenBrowserWindow(url.c_str(), GuiText("menu_setup_wizard"), kWizardWidth, kWizardHeight);
}

int OpenInfoPage() {
    // Zeroed first, so the address gets an empty value rather than stray bytes if nothing is
    // written.
    char machine[32] = {};
    GetWebUrl(WebUrlMachineId, nullptr, machine, sizeof machine);
    return OpenInBrowser(GetSiteBase() + "info/?t=" + machine);
}

int OpenUrl(const char* path) {
    if (!path || !*path) return -1;
    if (IsNetworkPath(path)) return OpenInBrowser(path);
    Services().openFolder(path);
    return 0;
}

void AutoRevertPrefs() {
    // Exactly 200 ms after the last check is still too soon; 201 ms goes on.
    if (GetTime() - g_lastRevertMs <= kRevertIntervalMs) return;
    switch (GetPrefInt("overall.generic.autoRevert")) {
        case 1: RevertToProgramDefaults(); break;
        case 2: {
            // Bit 0 of the answer is yes and 0x10 asks to keep it. 0x11 stores 1 and reverts, 0x10
            // stores 0 and reverts nothing, and 0x01 reverts this once while the preference stays
            // 2.
            int32_t answer = SendHostEvent(HostEvent::AskPersistChoice, HostArg(GuiText("revert_notice")));
            const bool yes = (answer & 1) != 0;
            if (answer & kPersistBit) SetPrefInt("overall.generic.autoRevert", yes ? 1 : 0);
            if (yes) RevertToProgramDefaults();
            break;
        }
        default: break;
    }
    // Taken after the question has been answered, so the time it stood open does not use up the
    // interval.
    g_lastRevertMs = GetTime();
}
