// CDlgMainBase::OnMenuCommand: every command of the menu bar, the popup
// menus, the tray menu and the accelerators. Ids 40005 to 40396 go through
// one table; languages (40500 + n) are computed. A command whose window is
// not part of the program yet has no row, so it answers false.
#include "gui/menu_commands.h"

#include "core/engine/codec_queries.h"
#include "core/host/engine_host.h"
#include "core/host/extension_entry.h"
#include "core/host/host_event.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/preset_check.h"
#include "core/tasks/queue_file.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/data_path.h"
#include "gui/dlg_file_info.h"
#include "gui/dlg_main_base.h"
#include "gui/dlg_stats.h"
#include "gui/external_player.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/menu_command_lists.h"
#include "gui/message_box.h"
#include "gui/player_launcher.h"
#include "gui/preset_switch.h"
#include "gui/refresh_request.h"
#include "gui/run_control.h"
#include "gui/startup_state.h"
#include "gui/web_links.h"
#include "gui/window_messages.h"

#include "kzcommon/url_text.h"
#include "kzcommon/value_utils.h"

#include <wx/toplevel.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr int32_t kFirstLanguage = 40500;
constexpr int32_t kLastLanguage = 40599;
constexpr int kPlayGuardMs = 1000;
constexpr const char* kQueueFilter = "Velquarion Queue XML (*.xml)|*.xml";
constexpr const char* kPresetFilter = "Presets (*.xml)|*.xml";
constexpr size_t kSitePageLimit = 127;
constexpr int kDropBoxMode = 3;
constexpr int kDropBoxDefinitionCombo = 1079;

using Action = bool (*)(CDlgMainBase& window);

// The verb travels as an integer made from its pointer. The verbs of kTextVerbs are string
// literals, so the pointer stays valid however long the receiver keeps it.
void SendText(CDlgMainBase& window, const char* verb) {
    window.OnTextCommand(reinterpret_cast<uintptr_t>(window.hwnd), reinterpret_cast<intptr_t>(verb));
}

void Tell(CDlgMainBase& window, const char* text, const char* caption) {
    ShowMessageBox(window.hwnd, text, caption, wxOK | wxICON_INFORMATION);
}

// Takes a text key, not a finished text; Tell is the one for finished texts.
void TellFailure(CDlgMainBase& window, const char* key) { Tell(window, GuiText(key), GuiText("information")); }

// False for a null or empty path and for a folder; a link to a regular file counts as one, since
// stat follows links.
bool FileExists(const char* path) {
    struct stat info {};
    return path && *path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool Choose(CDlgMainBase& window, bool save, const char* title, const char* filter, std::string& chosen) {
    FileChoice choice;
    choice.save = save;
    choice.title = title;
    choice.filter = filter;
    return ChooseFile(window.hwnd, choice, chosen);
}

// --- the queue and its files ---

bool LoadQueueFile(CDlgMainBase& window) {
    std::string path;
    // Nothing chosen still answers true: an action's result says that the command was handled, not
    // that it changed something.
    if (!Choose(window, false, "Load Queue", kQueueFilter, path)) return true;
    LoadQueue(path.c_str());
    TheFileList().Refill();
    return true;
}

bool SaveQueueFile(CDlgMainBase& window) {
    std::string path;
    if (!Choose(window, true, "Save Queue", kQueueFilter, path)) return true;
    // Synced before the save, because the queue is what gets written, not the list's rows.
    TheFileList().SyncCheckStates();
    if (SaveQueue(WithXmlExtension(path).c_str()) > 0) window.SetStatusText(0, GuiText("queue_saved"));
    else TellFailure(window, "save_failed");
    return true;
}

bool SetOutputFolder(CDlgMainBase& window) {
    // The controls are brought up to date only when a folder was really picked.
    if (BrowseForPrefFolder("overall.task.destdir")) window.UpdateControls();
    return true;
}

bool LoadPreset(CDlgMainBase& window) {
    std::string path;
    if (!Choose(window, false, GuiText("menu_load_preset"), kPresetFilter, path)) return true;
    // Checked first: a revert followed by a failed load would lose every setting.
    if (!IsLoadablePreset(path.c_str()) || LoadPresetOverDefaults(path.c_str(), true) != 0) {
        TellFailure(window, "preset_load_failed");
        return true;
    }
    RequestGuiRefresh(2, 0);
    window.SetStatusText(0, GuiText("preset_loaded"));
    return true;
}

// A task's preset applied during a run is never what the user saves.
bool SavePreset(CDlgMainBase& window) {
    std::string path;
    if (!Choose(window, true, GuiText("menu_save_preset"), kPresetFilter, path)) return true;
    if (SaveUserPrefsTo(WithXmlExtension(path)) == 0) window.SetStatusText(0, GuiText("preset_saved"));
    else TellFailure(window, "save_failed");
    return true;
}

bool SaveSettings(CDlgMainBase& window) {
    bool saved = SaveUserPrefs() == 0;
    // The queue is written only after the preferences were saved, and one message reports on both.
    // A failure of either step shows save_failed.
    if (saved && GetPrefInt("overall.task.saveQueue")) {
        TheFileList().SyncCheckStates();
        // A result of 0 passes here, while SaveQueueFile demands more than 0.
        saved = SaveQueue(GetDataPath("queue.xml").c_str()) >= 0;
    }
    if (saved) window.SetStatusText(0, GuiText("saved_as_defaults"));
    else TellFailure(window, "save_failed");
    return true;
}

bool RevertSettings(CDlgMainBase& window) {
    RevertToProgramDefaults();
    window.Refresh(2);
    return true;
}

bool RemoveSelected(CDlgMainBase& window) {
    TheFileList().RemoveSelected();
    window.Refresh(1);
    return true;
}

bool RemoveAll(CDlgMainBase& window) {
    // A queue that is not idle is left untouched, without a message.
    if (!QueueIsIdle()) return true;
    // The list's pointer is dropped before the tasks go, so it does not point at a removed one
    // while the list is refilled.
    TheFileList().currentTask = nullptr;
    ClearQueue();
    TheFileList().Refill();
    TheFileList().ShowQueuedCount();
    window.Refresh(1);
    return true;
}

// The state is a template parameter because a table row holds a plain function pointer with no
// room for an argument. Each state used in the table thus becomes a function of its own.
template <TaskState state>
bool RemoveByState(CDlgMainBase& window) {
    TheFileList().RemoveByState(state);
    window.Refresh(1);
    return true;
}

// Commands 40154 and 40157 both set Ready and differ only in the second parameter, which
// SetRowStates receives.
template <TaskState state, bool all>
bool SetStates(CDlgMainBase&) {
    TheFileList().SetRowStates(state, all);
    return true;
}

bool SelectAll(CDlgMainBase&) {
    CFileList& list = TheFileList();
    for (int row = 0; row < list.RowCount(); ++row) list.SelectRow(row, true);
    return true;
}

bool InvertSelection(CDlgMainBase&) {
    CFileList& list = TheFileList();
    std::vector<bool> selected(static_cast<size_t>(list.RowCount()), false);
    // The selection is recorded in full before it is changed, since changing rows during the walk
    // would alter what the walk finds. Of four rows with 1 and 2 selected, 0 and 3 end up
    // selected.
    for (int row = list.NextSelectedRow(0); row >= 0; row = list.NextSelectedRow(-1)) selected[row] = true;
    for (int row = 0; row < list.RowCount(); ++row) list.SelectRow(row, !selected[row]);
    return true;
}

// Moves the first selected row by one place, up for -1 and down for 1. At the edge nothing
// happens: row 4 of five would go to 5, which is not below the row count.
template <int step>
bool MoveSelected(CDlgMainBase&) {
    CFileList& list = TheFileList();
    const int row = list.NextSelectedRow(0);
    if (row >= 0 && row + step >= 0 && row + step < list.RowCount()) list.MoveRow(row, row + step);
    return true;
}

// Here and in similar one-line actions the comma runs the call, drops its result and returns true.
bool Group(CDlgMainBase&) { return TheFileList().GroupSelected(), true; }
bool Ungroup(CDlgMainBase&) { return TheFileList().UngroupSelected(), true; }
// The column tells SetFileOfSelected which file is meant; the table uses 9 for command 40235 and 7
// for 40270.
template <int column>
bool SetFileOfSelected(CDlgMainBase&) { return TheFileList().SetFileOfSelected(column), true; }

bool SourceInformation(CDlgMainBase&) { return TheFileInfoWindow().ShowTask(GetCurrentTask()), true; }

// The output is described by a task of its own, freed again: the window keeps nothing of it.
bool OutputInformation(CDlgMainBase&) {
    Task* task = GetCurrentTask();
    // Without a finished file on disk there is nothing to describe, so the command ends quietly.
    if (!task || !FileExists(task->destFile.str())) return true;
    Task* output = AllocTask(task->destFile.str());
    if (!output) return true;
    TheFileInfoWindow().ShowTask(output);
    output->Free();
    return true;
}

// --- the run and the player ---

bool Start(CDlgMainBase& window) {
    StartTranscode();
    // The cast yields null when the handle is empty or is not a top-level window; the run has
    // started either way.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window.hwnd)) top->Raise();
    return true;
}

bool StartAudioOnly(CDlgMainBase& window) {
    // Works through the preference, which must be 0 before Start is called. This function does not
    // set it back.
    SetPrefInt("overall.video.enabled", 0);
    return Start(window);
}

bool Stop(CDlgMainBase&) { return StopTask(nullptr), true; }

bool Pause(CDlgMainBase&) {
    // A refused pause, which includes whatever PauseTask answers for no task, is reported as a
    // host event and not in a message box.
    if (PauseTask(GetCurrentTask()) != 0) SendHostEvent(HostEvent::ErrorMessage, HostArg(GuiText("pause_error")));
    return true;
}

bool Skip(CDlgMainBase&) {
    Task* task = GetCurrentTask();
    // Only a task that is encoding can be skipped; a paused or waiting one keeps its state.
    if (task && task->state == TaskState::Encoding) SetTaskState(task, TaskState::Skipping);
    return true;
}

bool FinishJobs(CDlgMainBase&) {
    QueueSnapshot queue;
    // Only tasks that have a job are told to finish; the others stay as they are.
    for (Task* task : queue.tasks())
        if (task->job) SetTaskState(task, TaskState::Finishing);
    return true;
}

bool Play(CDlgMainBase& window) {
    // Starts one millisecond beyond the guard, so even a first call at time 0 passes: 0 less -1001
    // is 1001, more than 1000.
    static int64_t lastPlayMs = -kPlayGuardMs - 1;
    const int64_t now = GetTime();
    // A repeat within the guard time is swallowed before the time is stored, so repeated clicks do
    // not prolong the wait.
    if (now - lastPlayMs <= kPlayGuardMs) return true;
    lastPlayMs = now;
    window.TogglePreview(false);
    return true;
}

bool Preview(CDlgMainBase& window) { return window.TogglePreview(true), true; }
bool StopPlayer(CDlgMainBase& window) { return window.StopPreview(), true; }

bool PlayResult(CDlgMainBase&) {
    Task* task = GetCurrentTask();
    if (task && FileExists(task->destFile.str())) OpenInExternalPlayer(task->destFile.str());
    return true;
}

// The MPlayer front end has no build here: mplayer itself plays the source in a window.
bool PlayInMplayer(CDlgMainBase& window) {
    Task* task = GetCurrentTask();
    // A negative result means the player did not start; without a current task nothing is tried.
    if (task && StartDetachedPlayer("mplayer", task->source.str()) < 0) TellFailure(window, "player_not_started");
    return true;
}

void TellNoQuorinvex(CDlgMainBase& window) {
    Tell(window, "This feature requires Quorinvex to be installed", "Information");
}

bool PlayInQuorinvex(CDlgMainBase& window) {
    Task* task = GetCurrentTask();
    if (task && !LaunchPlayer(task->source.str())) TellNoQuorinvex(window);
    return true;
}

bool CompareInQuorinvex(CDlgMainBase& window) {
    Task* task = GetCurrentTask();
    if (!task || !FileExists(task->destFile.str())) return true;
    // LaunchPlayer takes the second path by pointer, so the output needs a named string that lives
    // through the call.
    const std::string output = task->destFile.str();
    if (!LaunchPlayer(task->source.str(), &output)) TellNoQuorinvex(window);
    return true;
}

bool ToggleExternalPlayer(CDlgMainBase&) {
    SetPrefInt("overall.preview.extPlayer", GetPrefInt("overall.preview.extPlayer") ? 0 : 1);
    return true;
}

bool SetExternalPlayer(CDlgMainBase& window) {
    FileChoice choice;
    choice.title = GuiText("menu_set_ext_player");
    choice.filter = "Application (*)|*";
    choice.initial = GetPrefString("overall.preview.extPlayerPath");
    std::string path;
    if (!ChooseFile(window.hwnd, choice, path)) return true;
    // Choosing a player also switches its use on. When nothing is chosen, both preferences keep
    // their values.
    SetPrefInt("overall.preview.extPlayer", 1);
    SetPrefString("overall.preview.extPlayerPath", path.c_str());
    return true;
}

// Each choice sets both the action and the quit flag, so a later one fully replaces an earlier
// one: 40281 stores action 4 with quitting, and 40284 afterwards stores action 0 without it.
template <int action, bool quit>
bool ActionAfterQueue(CDlgMainBase&) {
    ChooseActionOnFinish(action);
    quitAfterRun = quit;
    return true;
}

// --- tools, windows and options ---

bool Exit(CDlgMainBase& window) { return window.hwnd && window.hwnd->Close(), true; }

bool About(CDlgMainBase& window) {
    const char* caption = GuiText("menu_version");
    // The version text is shown under the translated caption, or under a plain English one when
    // the translation is missing or empty.
    Tell(window, TheStartup().versionText.c_str(), caption && *caption ? caption : "Information");
    return true;
}

bool Settings(CDlgMainBase&) { return OpenSettingsPage(nullptr), true; }

bool ToggleConsole(CDlgMainBase& window) {
    // ShowConsole gets the opposite of the stored preference, so a value of 0 asks for the console
    // to be shown.
    window.ShowConsole(GetPrefInt("overall.ui.console") == 0);
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window.hwnd)) top->Raise();
    return true;
}

bool ToggleStats(CDlgMainBase& window) {
    CDlgStats& stats = TheStatsWindow();
    // A handle means the window is open, so the same command closes it.
    if (stats.hwnd) {
        stats.Close();
        return true;
    }
    stats.Show(&window);
    // During a run the counters are filled in at once, so the new window does not wait for the
    // next update.
    if (GetTaskState(nullptr) == TaskState::Encoding) stats.UpdateCounters();
    return true;
}

bool Cropper(CDlgMainBase& window) { return OpenCropper(nullptr), (void)window, true; }
bool Clipper(CDlgMainBase&) { return OpenClipper(nullptr), true; }

// Stores the mode; mode 1 also opens the cropper, since its rectangle is set there.
template <int mode>
bool CropMode(CDlgMainBase& window) {
    SetPrefInt("videofilter.crop.mode", mode);
    return mode == 1 ? Cropper(window) : true;
}

// kind 0 audio encoder, 3 video encoder, 5 multiplexer.
template <int kind>
bool ShowVersion(CDlgMainBase& window) {
    const char* key = kind == 0 ? "overall.audio.encoder" : kind == 3 ? "overall.video.encoder" : "overall.container.muxer";
    const char* caption = kind == 0 ? "Audio encoder version" : kind == 3 ? "Video encoder version" : "Container muxer version";
    const int index = GetPrefInt(key);
    const std::string version = GetCodecVersionInfo(kind, index);
    if (!version.empty()) {
        Tell(window, version.c_str(), caption);
        return true;
    }
    char text[256];
    // The text behind this key is a format string whose only argument is the codec's name, so a
    // translation may hold one %s and no other conversion. Results longer than 255 bytes are cut
    // to fit the buffer.
    std::snprintf(text, sizeof text, GuiText("NO_ENCODER_VER"), GetCodecName(kind, index, nullptr));
    Tell(window, text, "Information");
    return true;
}

template <int mode>
bool SetUiMode(CDlgMainBase& window) {
    // The mode is stored in the running state and in the preferences before ApplyUiMode is called,
    // so the window is rebuilt with the new value in place.
    TheStartup().uiMode = mode;
    SetPrefInt("overall.ui.mode", mode);
    window.ApplyUiMode();
    return true;
}

bool SwitchUi(CDlgMainBase& window) {
    // Toggles between the drop box and mode 1, without remembering the mode before. From mode 2
    // the first switch goes to 3 and the second to 1, not back to 2.
    return TheStartup().uiMode == kDropBoxMode ? SetUiMode<1>(window) : SetUiMode<kDropBoxMode>(window);
}

bool ShowOrMinimise(CDlgMainBase& window) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window.hwnd);
    if (!top) return true;
    // Only a window that is shown and not minimised gets minimised. One that is hidden or
    // minimised is shown, restored and raised.
    if (top->IsShown() && !top->IsIconized()) {
        top->Iconize(true);
        return true;
    }
    top->Show(true);
    top->Iconize(false);
    top->Raise();
    return true;
}

// --- the web pages and the drop box ---

bool DspPlugins(CDlgMainBase&) { return OpenLocalPage("prefs/plugin.htm?type=dsp", "Winamp DSP Plugins"), true; }
bool SystemInformation(CDlgMainBase&) { return OpenLocalPage("sys/", "System Information"), true; }

// A page of the site's wizards, told the local server's port.
std::string WizardPage(const char* page, int port) {
    // With the suffix "_zh", the page "/report.html?p=" and port 8080, the path is
    // "/wizard_zh/report.html?p=8080". The whole address is limited to 127 characters.
    return SiteUrl("/wizard" + TheStartup().languageSuffix + page + FormatInt(port)).substr(0, kSitePageLimit);
}

bool Benchmark(CDlgMainBase&) {
    const int port = WebServerPort();
    // Port 0 means there is no local server for the page to talk to, so it is not opened.
    if (port == 0) return true;
    const std::string url = WizardPage("/benchmark/result.html?p=", port);
    return OpenBrowserWindow(url.c_str(), "benchmark", kBrowserWidth, kBrowserHeight), true;
}

bool Report(CDlgMainBase&) { return OpenInBrowser(WizardPage("/report.html?p=", AppHost().httpPort)), true; }

// The XUL settings page has no counterpart in the browser window here.
bool XulConfig(CDlgMainBase& window) { return TellFailure(window, "no_xul_config"), true; }

bool DropBoxBuilder(CDlgMainBase&) {
    const int port = WebServerPort();
    if (port == 0) return true;
    const std::string url = SiteUrl("/dropbox/builder/") + "?kzport=" + FormatInt(port);
    return OpenBrowserWindow(url.c_str(), "Dropbox Builder", kBrowserWidth, kBrowserHeight), true;
}

bool RemoteExtension(CDlgMainBase& window) {
    const std::string url =
        Services().askLine(window.hwnd, "Load Remote Extension", "Enter the URL of the remote extension");
    // An empty answer loads nothing.
    if (!url.empty()) window.LoadRemoteExtension(url.c_str());
    return true;
}

// The drop box loads a definition itself; the normal window hands it to the drop box that replaces it.
void UseDropBoxDefinition(CDlgMainBase& window, const std::string& definition) {
    if (TheStartup().uiMode == kDropBoxMode) {
        window.SetItemText(kDropBoxDefinitionCombo, definition.c_str());
        window.LoadXmlFile(definition.c_str());
        return;
    }
    // The name must be stored before the mode changes, because SetUiMode applies the new mode at
    // once and the drop box looks for its definition there.
    TheStartup().dropBoxName = definition;
    SetUiMode<kDropBoxMode>(window);
}

bool DropBoxFile(CDlgMainBase& window) {
    FileChoice choice;
    choice.title = GuiText("menu_load_dropbox_file");
    choice.filter = "DropBox XML File (*.xml)|*.xml";
    choice.initial = "dropbox/";
    std::string path;
    if (ChooseFile(window.hwnd, choice, path)) UseDropBoxDefinition(window, path);
    return true;
}

bool DropBoxUrl(CDlgMainBase& window) {
    const std::string url = Services().askLine(window.hwnd, GuiText("menu_load_dropbox_url"), "Dropbox URL");
    // A file path and an address go the same way from here on; the window that loads the
    // definition gets just the string.
    if (!url.empty()) UseDropBoxDefinition(window, url);
    return true;
}

bool CheckUpdate(CDlgMainBase&) { return OpenUpdatePage(AppHost().httpPort), true; }

bool SiteLink(const char* path) { return OpenInBrowser(SiteUrl(path)), true; }
bool Website(CDlgMainBase&) { return SiteLink("/"); }
bool Forum(CDlgMainBase&) { return SiteLink("/forum/"); }
bool Wiki(CDlgMainBase&) { return SiteLink("/wiki/"); }
bool Uninstall(CDlgMainBase&) { return SiteLink("/uninstall/"); }
bool Donate(CDlgMainBase&) {
    // Only the "_zh" suffix has a donation page of its own; other languages share the general one.
    return SiteLink(TheStartup().languageSuffix == "_zh" ? "/donate/zh.htm" : "/donate/");
}

// Binds a command id to the function that carries it out. The search takes the first match, so an
// id should appear once, though several ids may share a function, as 40065 and 40131 do.
struct CommandRow {
    int32_t id;
    Action action;
};

struct TextVerbRow {
    int32_t id;
    const char* verb;
};

// Commands that are passed on as text. This table is searched before kCommands, so an id listed in
// both would be sent as its verb. The order of rows does not matter.
constexpr TextVerbRow kTextVerbs[] = {
    {40011, "add_file"}, {40012, "add_dir"},  {40295, "add_dirs"}, {40377, "add_folder_watcher"},
    {40071, "add_track"}, {40375, "add_cap"}, {40226, "add_url"},  {40331, "add_rss"},
    {40383, "add_seq"},
};

constexpr CommandRow kCommands[] = {
    {40005, Exit},
    {40006, Start},
    {40009, About},
    {40010, SetOutputFolder},
    {40014, Play},
    {40016, StartAudioOnly},
    {40018, PlayResult},
    {40027, Stop},
    {40061, Settings},
    {40065, StopPlayer},
    {40069, DspPlugins},
    {40074, LoadPreset},
    {40075, SavePreset},
    {40082, RevertSettings},
    {40085, ToggleConsole},
    {40089, ToggleStats},
    {40092, CheckUpdate},
    {40094, LoadQueueFile},
    {40095, SaveQueueFile},
    {40098, RemoveSelected},
    {40107, SaveSettings},
    {40112, RemoveAll},
    {40131, StopPlayer},
    {40134, ShowVersion<0>},
    {40137, ShowVersion<3>},
    {40138, ShowVersion<5>},
    {40140, Website},
    {40152, SetStates<TaskState::Done, false>},
    {40154, SetStates<TaskState::Ready, false>},
    {40157, SetStates<TaskState::Ready, true>},
    {40163, RemoveByState<TaskState::Done>},
    {40176, SetUiMode<1>},
    {40177, SetUiMode<2>},
    {40179, Forum},
    {40181, PlayInMplayer},
    {40192, Wiki},
    {40197, OutputInformation},
    {40198, SourceInformation},
    {40203, SetUiMode<0>},
    {40212, Donate},
    {40223, XulConfig},
    {40228, Cropper},
    {40232, SetUiMode<3>},
    {40235, SetFileOfSelected<9>},
    {40262, CropMode<0>},
    {40263, CropMode<1>},
    {40264, CropMode<2>},
    {40265, CropMode<3>},
    {40267, Clipper},
    {40270, SetFileOfSelected<7>},
    {40279, ActionAfterQueue<2, false>},
    {40280, ActionAfterQueue<3, false>},
    {40281, ActionAfterQueue<4, true>},
    {40282, ActionAfterQueue<5, true>},
    {40283, ActionAfterQueue<1, true>},
    {40284, ActionAfterQueue<0, false>},
    {40289, SystemInformation},
    {40298, DropBoxBuilder},
    {40301, InvertSelection},
    {40308, ShowOrMinimise},
    {40309, Pause},
    {40310, Skip},
    {40319, SelectAll},
    {40323, MoveSelected<-1>},
    {40324, MoveSelected<1>},
    {40328, RemoteExtension},
    {40334, Report},
    {40340, Benchmark},
    {40345, Group},
    {40346, Ungroup},
    {40352, Uninstall},
    {40354, PlayInQuorinvex},
    {40357, CompareInQuorinvex},
    {40363, Preview},
    {40367, RemoveByState<TaskState::Error>},
    {40374, FinishJobs},
    {40376, RemoveByState<TaskState::Skipped>},
    {40386, DropBoxUrl},
    {40388, DropBoxFile},
    {40390, SwitchUi},
    {40392, ToggleExternalPlayer},
    {40394, SetExternalPlayer},
};

// The languages of "overall.presets.languages" number from 1; 0 is the default.
bool ChooseLanguage(int n) {
    // Choosing the present language again changes nothing and spares the user the restart notice.
    if (n == GetPrefInt("overall.ui.language")) return true;
    SetPrefInt("overall.ui.language", n);
    SendHostEvent(HostEvent::InfoMessage, HostArg(GuiText("need_restart")));
    return true;
}

// A plug-in extension opens in the floating panel, any other as its page of the local server.
bool OpenExtension(CDlgMainBase& window, int32_t n) {
    const ExtensionEntry* entry = NthExtension(AppHost().extensions, n);
    if (!entry) return false;
    // Reached only with a known entry, so an id past the end of the list leaves the preferences
    // alone.
    AutoRevertPrefs();
    if (!entry->plugin.empty()) {
        Services().loadPlugin(entry->plugin.c_str(), window.hwnd);
        Services().showPluginPanel();
    } else {
        // The id is encoded so that a character such as '&' stays part of the value and does not
        // start another parameter.
        OpenLocalPage(("extensions/_include/loader.html?id=" + PercentEncode(entry->id)).c_str(), "Velquarion Wizard");
    }
    RequestGuiRefresh(1, 0);
    return true;
}

// The feed is downloaded: only a web address opens.
bool OpenWizard(int32_t n) {
    const std::vector<FeedWizard> wizards = TheFeed().CopyWizards();
    // The wizards are copied afresh, so the feed may have shrunk since the menu was built; a
    // position past the end answers false. The caller's range test keeps n from being negative.
    if (n >= static_cast<int32_t>(wizards.size())) return false;
    const std::string& link = wizards[static_cast<size_t>(n)].link;
    if (IsWebAddress(link)) OpenSetupWizard(link.c_str());
    return true;
}

}  // namespace

// Adds ".xml" only to a file name without a dot. "/a.b/queue" becomes "/a.b/queue.xml", since the
// dot in the folder does not count, while "queue.txt" stays as it is.
std::string WithXmlExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.find('.', nameStart) == std::string::npos ? path + ".xml" : path;
}

// Tries the text verbs, then the command table, then the ranges computed from a base. False means
// that nobody handled the id, or that it points past the end of its list.
bool CDlgMainBase::OnMenuCommand(int id) {
    if (const auto verb = std::ranges::find(kTextVerbs, id, &TextVerbRow::id); verb != std::end(kTextVerbs)) {
        SendText(*this, verb->verb);
        return true;
    }
    const auto row = std::ranges::find(kCommands, id, &CommandRow::id);
    if (row != std::end(kCommands)) return row->action(*this);
    // The higher base is tested first, because a wizard id is also above the extension base. 60002
    // opens wizard 2 and 40603 extension 3.
    if (id >= kFirstWizardCommand) return OpenWizard(id - kFirstWizardCommand);
    if (id >= kFirstExtensionCommand) return OpenExtension(*this, id - kFirstExtensionCommand);
    if (id >= kFirstLanguage && id <= kLastLanguage) {
        const int n = id - kFirstLanguage;
        int count = 0;
        const std::string list = GetPrefString("overall.presets.languages");
        // Names are separated by semicolons, so "de;fr;es" has two separators and three languages:
        // 40503 is accepted and 40504 answers false. With an empty list only 40500, the default,
        // remains.
        if (!list.empty()) count = static_cast<int>(std::ranges::count(list, ';')) + 1;
        return n <= count && ChooseLanguage(n);
    }
    return false;
}
