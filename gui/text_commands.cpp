/*
 * Carries out commands given as a line of text: the line is split into verb and argument, the verb
 * is looked up in a table, and the handler found there acts on the main window, largely through
 * Services(). Text from the network comes in through SendRemoteTextCommand or
 * PostRemoteTextCommand, which test the verb's remote flag before they send the line to the main
 * window. OnTextCommand runs a verb without testing the flag, so any new entrance for outside text
 * has to make that test first. The number that comes with a command is a window for some verbs and
 * a task for another.
 */
#include "gui/text_commands.h"

#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_main_base.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/match_table.h"
#include "gui/message_loop.h"
#include "gui/run_control.h"
#include "gui/slave_player.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"
#include "gui/win_main.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <wx/toplevel.h>

#include <cctype>
#include <chrono>
#include <string_view>
#include <vector>

namespace {

constexpr int kStopWaitMs = 3000;
constexpr int kStopRepeatMs = 100;
constexpr int kWelcomeCloseWaitMs = 200;
constexpr uint32_t kPlayFlags = 0x8000010;
constexpr uint32_t kPreviewOutputFlags = 0xA000010;

void ReportError(const char* key) {
    SendHostEvent(HostEvent::ErrorMessage, HostArg(GuiText(key)));
}

// The second argument as the window that owns a dialog: null unless it is one of ours.
WindowHandle OwnerOf(uintptr_t second) {
    // The number may be anything, so it is only looked up here; callers use it as a window once
    // the table knows it.
    auto window = reinterpret_cast<WindowHandle>(second);
    return window && TheMatchTable().Find(window) ? window : nullptr;
}

void BringToFront(CDlgMainBase& main) {
    if (main.hwnd) main.hwnd->Raise();
}

// Raising comes last, after the plug-in panel has been shown, so that the main window ends up in
// front.
void RestoreMainWindow(CDlgMainBase& main) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(main.hwnd)) top->Iconize(false);
    if (main.hwnd) main.hwnd->Show();
    Services().showPluginPanel();
    BringToFront(main);
}

// A job sets its task back to Encoding when its next pass begins, which would
// undo a single stop: the stop is repeated until the workers have ended.
void StopRun() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    // Stops at least once, then again after each wait of 100 ms, for about 3 seconds at most. It
    // can therefore return while workers are still running.
    do {
        StopTask(nullptr);
    } while (WaitTranscodeThreads(kStopRepeatMs) == 0 && std::chrono::steady_clock::now() < deadline);
}

void StopFromCommand(CDlgMainBase& main) {
    BringToFront(main);
    StopRun();
}

// A task that has its job can still read Ready until its first pass begins,
// so the workers count too.
bool RunUnderWay() { return GetTaskState(nullptr) != TaskState::Ready || AppHost().runningWorkers > 0; }

// "start" and "transcode" both come here, so either of them sent during a run stops it.
void ToggleRun(CDlgMainBase& main) {
    BringToFront(main);
    if (RunUnderWay()) {
        StopRun();
        return;
    }
    // A program started to work off its queue and quit ends at once when there is nothing to do.
    if (StartTranscode() != 0 && quitAfterRun) PostQuitMessage(kExitRunFailed);
}

void Preview(CDlgMainBase& main, const TextCommand& command, uint32_t flags) {
    const CommandServices& s = Services();
    PreviewArgument target = ParsePreviewArgument(command.argument);
    // A preview that is already running is only ended: the same command switches it on and off.
    // The window named in the argument, if any, is repainted.
    if (s.previewStatus(1) == 1) {
        main.StopPreview();
        if (command.hasArgument)
            if (WindowHandle window = OwnerOf(target.window)) window->Refresh(true);
        return;
    }
    Task* task = TaskList().currentTask();
    if (!task) {
        ReportError("NO_FILE");
        return;
    }
    WindowHandle window = OwnerOf(target.window);
    int width = 0, height = 0;
    uint32_t colorKey = 0;
    if (window) {
        window->GetClientSize(&width, &height);
        // The window is asked for its colour key by message; 0 means none, and PreviewOptions then
        // leaves the option out.
        colorKey = static_cast<uint32_t>(SendWindowMessage(window, MsgUser, 0, 0));
    }
    // A size in the argument wins over the measured size of the window.
    if (target.sized) {
        width = target.width;
        height = target.height;
    }
    std::string options = PreviewOptions(colorKey, width, height, GetPrefInt("videofilter.rotate.mode"));
    s.startPreview(task, window, flags, options.c_str());
}

// Used for both a plain address and a feed; the add function makes the difference and returns how
// many tasks it gave. An empty answer adds nothing, and the list is refreshed only when something
// was added.
void AskAndAdd(CDlgMainBase& main, uintptr_t second, const char* captionKey, int (*add)(const char*)) {
    std::string line = Services().askLine(OwnerOf(second), GuiText(captionKey), GuiText("enter_url"));
    if (!line.empty() && add(line.c_str()) > 0) main.Refresh(2);
}

void AddFolder(CDlgMainBase& main, const char* titleKey, bool recursive) {
    std::string folder;
    if (BrowseForPath(GuiText(titleKey), folder) > 0 && Services().addFolder(folder.c_str(), recursive) > 0)
        main.Refresh(2);
}

void UserInput(CDlgMainBase& main, uintptr_t second) {
    auto* task = reinterpret_cast<Task*>(second);
    // The pointer arrived as a plain number, so the queue must know it before the task is touched.
    if (!task || GetTaskIndex(task) < 0) return;
    std::string text = Services().askUserInput(task, main.hwnd);
    SetString(&task->userInput, text.empty() ? nullptr : text.c_str());
}

void ShowUi(CDlgMainBase& main, const TextCommand& command) {
    // Only an argument beginning with 0 minimises; any other, or none, shows the window.
    if (command.argument.starts_with("0")) {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(main.hwnd)) top->Iconize(true);
        return;
    }
    StartupState& s = TheStartup();
    if (s.minimisedStart) {
        // Cleared before the wait, so that a further show_ui arriving meanwhile does not go
        // through these steps again.
        s.minimisedStart = false;
        Services().closeBrowserWindow();
        // The condition is never true, so the wait lasts its full 200 ms, which gives the browser
        // window time to close before the layout is restored.
        WaitPumping([] { return false; }, kWelcomeCloseWaitMs);
        main.RestoreLayout();
    }
    RestoreMainWindow(main);
}

// An unknown or missing argument just restores the main window.
void Show(CDlgMainBase& main, const TextCommand& command) {
    if (command.argument == "time") Services().openTimePage(main.hwnd);
    else if (command.argument == "cropper") Services().openCropper(main.hwnd);
    else if (command.argument == "clipper") Services().openClipper(main.hwnd);
    else RestoreMainWindow(main);
}

using Handler = void (*)(CDlgMainBase& main, const TextCommand& command, uintptr_t second);

// The handlers in the table are lambdas without captures, since only those convert to a plain
// function pointer.
struct Verb {
    const char* name;
    Handler handler;
    bool remote;  // may come from the network or a downloaded document
};

// Names are compared exactly, including case. The entries marked false take something that must
// come from this machine: a player command, a task's address, or the path of a plug-in or layout
// file. Remote commands arrive with 0 as the second argument, so OwnerOf gives null for the
// dialogs they open.
const Verb kVerbs[] = {
    {"transcode", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { ToggleRun(m); }, true},
    {"start", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { ToggleRun(m); }, true},
    {"stop_transcode", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { StopFromCommand(m); }, true},
    {"stop", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { StopFromCommand(m); }, true},
    {"show_cropper", [](CDlgMainBase&, const TextCommand&, uintptr_t) { Services().openCropper(nullptr); }, true},
    {"show_clipper", [](CDlgMainBase&, const TextCommand&, uintptr_t) { Services().openClipper(nullptr); }, true},
    {"set_time", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { Services().openTimePage(m.hwnd); }, true},
    {"mpcmd",
     [](CDlgMainBase&, const TextCommand& c, uintptr_t) {
         if (!c.hasArgument) return;
         if (IsSafePlayerCommand(c.argument)) Services().sendPreviewCommand(c.argument.c_str());
         else Logger().Log("Player command refused: " + c.argument);
     },
     false},
    {"seek",
     [](CDlgMainBase&, const TextCommand& c, uintptr_t) {
         SeekRequest seek;
         if (ParseSeekArgument(c.argument, &seek)) Services().seekPreview(seek.seconds, seek.type);
     },
     true},
    {"preview", [](CDlgMainBase& m, const TextCommand& c, uintptr_t) { Preview(m, c, kPreviewOutputFlags); }, true},
    {"play", [](CDlgMainBase& m, const TextCommand& c, uintptr_t) { Preview(m, c, kPlayFlags); }, true},
    {"stop_play",
     [](CDlgMainBase& m, const TextCommand&, uintptr_t) {
         m.StopPreview();
         Services().closeVideoWindow();
     },
     true},
    {"karaoke",
     [](CDlgMainBase&, const TextCommand& c, uintptr_t) {
         if (!c.hasArgument) return;
         // The length is tested first because std::equal reads as many characters of "true" as the
         // argument has. "TRUE" switches karaoke on; "1" or "yes" switches it off. Without an
         // argument the preference stays as it is.
         bool on = c.argument.size() == 4 && std::equal(c.argument.begin(), c.argument.end(), "true",
                                                        [](char a, char b) { return std::tolower(a) == b; });
         SetPrefInt("overall.audio.karaoke", on ? 1 : 0);
     },
     true},
    {"user_input", [](CDlgMainBase& m, const TextCommand&, uintptr_t s) { UserInput(m, s); }, false},
    {"load_plugin",
     [](CDlgMainBase& m, const TextCommand& c, uintptr_t) {
         if (c.hasArgument) Services().loadPlugin(c.argument.c_str(), m.hwnd);
     },
     false},
    {"refresh_rss",
     [](CDlgMainBase& m, const TextCommand& c, uintptr_t) {
         // Without an argument the tab number is -1.
         m.RefreshRssTabs(c.hasArgument ? ParseLeadingInt(c.argument, -1) : -1);
     },
     true},
    {"add_file",
     [](CDlgMainBase& m, const TextCommand&, uintptr_t s) {
         if (Services().addFilesDialog(OwnerOf(s)) > 0) m.Refresh(2);
     },
     true},
    {"add_dir", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { AddFolder(m, "menu_add_dir", false); }, true},
    {"add_dirs", [](CDlgMainBase& m, const TextCommand&, uintptr_t) { AddFolder(m, "menu_add_dir_all", true); },
     true},
    {"add_track", [](CDlgMainBase&, const TextCommand&, uintptr_t s) { Services().openAddTrack(OwnerOf(s)); }, true},
    {"add_url",
     [](CDlgMainBase& m, const TextCommand&, uintptr_t s) { AskAndAdd(m, s, "menu_add_url", Services().addPath); },
     true},
    {"add_cap", [](CDlgMainBase&, const TextCommand&, uintptr_t s) { Services().captureDialog(OwnerOf(s)); }, true},
    {"add_seq", [](CDlgMainBase&, const TextCommand&, uintptr_t s) { Services().sequenceDialog(OwnerOf(s)); }, true},
    {"add_rss",
     [](CDlgMainBase& m, const TextCommand&, uintptr_t s) { AskAndAdd(m, s, "menu_add_rss", Services().importFeed); },
     true},
    {"add_folder_watcher",
     [](CDlgMainBase&, const TextCommand&, uintptr_t s) { Services().folderWatcherDialog(OwnerOf(s)); }, true},
    {"show_ui", [](CDlgMainBase& m, const TextCommand& c, uintptr_t) { ShowUi(m, c); }, true},
    {"show", [](CDlgMainBase& m, const TextCommand& c, uintptr_t) { Show(m, c); }, true},
    {"load_ui",
     [](CDlgMainBase& m, const TextCommand& c, uintptr_t) {
         if (c.hasArgument) m.LoadXmlFile(c.argument.c_str());
     },
     false},
};

const Verb* FindVerb(const std::string& name) {
    for (const Verb& verb : kVerbs)
        if (name == verb.name) return &verb;
    return nullptr;
}

}  // namespace

TextCommand SplitTextCommand(const char* text) {
    TextCommand command;
    // Null is treated as empty text, which gives an empty verb that matches no entry.
    std::string copy = text ? text : "";
    size_t blank = copy.find(' ');
    // "seek +10" gives the verb "seek" and the argument "+10". Without a blank, find returns npos
    // and the whole text is the verb. Only the first blank separates: further ones stay in the
    // argument, and "play " has an argument that is empty.
    command.verb = copy.substr(0, blank);
    if (blank != std::string::npos) {
        command.argument = copy.substr(blank + 1);
        command.hasArgument = true;
    }
    return command;
}

// A sign selects type 0 and a plain number type 2: "+10" gives 10 with type 0, "-5" gives -5 with
// type 0, and "90" gives 90 with type 2. With an empty argument the request is left untouched.
bool ParseSeekArgument(const std::string& argument, SeekRequest* request) {
    if (argument.empty()) return false;
    double seconds = 0.0;
    const char first = argument[0];
    // A plus sign in a form-encoded URL decodes to a blank, so a leading blank is read as a plus.
    if (first == '+' || first == ' ') {
        request->type = 0;
        seconds = ParseLeadingDouble(std::string_view(argument).substr(1));
    } else if (first == '-') {
        request->type = 0;
        seconds = ParseLeadingDouble(argument);
    } else {
        request->type = 2;
        seconds = ParseLeadingDouble(argument);
    }
    request->seconds = static_cast<float>(seconds);
    return true;
}

// Reads numbers separated by commas: the first is the window, the fourth and fifth are the size.
// "4660,0,0,640,360" gives window 4660 and 640 by 360; with fewer than five numbers the size stays
// unset and the caller measures the window.
PreviewArgument ParsePreviewArgument(const std::string& argument) {
    PreviewArgument target;
    std::vector<long long> numbers;
    std::string_view rest = argument;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        numbers.push_back(ParseLeadingInt64(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (!numbers.empty()) target.window = static_cast<uintptr_t>(numbers[0]);
    if (numbers.size() >= 5) {
        target.sized = true;
        target.width = static_cast<int>(numbers[3]);
        target.height = static_cast<int>(numbers[4]);
    }
    return target;
}

std::string PreviewOptions(uint32_t colorKey, int width, int height, int rotateMode) {
    std::string options = "-nokeepaspect";
    if (colorKey) options += " -colorkey " + FormatInt(colorKey);
    // Only an area taller than wide is rotated: 360 by 640 with mode 1 and no colour key gives
    // "-nokeepaspect -vf-add rotate=1". Equal sides, including 0 by 0, add nothing.
    if (width < height) options += " -vf-add rotate=" + FormatInt(rotateMode);
    return options;
}

// Judges the verb alone, not its argument. Null text and unknown verbs are refused.
bool IsRemoteCommandAllowed(const char* text) {
    if (!text) return false;
    const Verb* verb = FindVerb(SplitTextCommand(text).verb);
    return verb && verb->remote;
}

namespace {

// False, with a log line, for a command the network may not send.
bool AdmitRemote(const char* text) {
    if (IsRemoteCommandAllowed(text)) return true;
    Logger().Log(std::string("Remote command refused: ") + (text ? text : ""));
    return false;
}

}  // namespace

int SendRemoteTextCommand(const char* text) {
    if (!AdmitRemote(text)) return -1;
    // Stays -1 when the lambda is not run. The text is passed on without a copy, as the call waits
    // for the window's answer.
    int result = -1;
    WithMainWindow([&](CDlgMainBase& main) { result = SendWindowMessage(main.hwnd, MsgApp, 0, HostArg(text)) ? 0 : -1; });
    return result;
}

int PostRemoteTextCommand(const char* text) {
    if (!AdmitRemote(text)) return -1;
    // The lambda holds its own copy of the text, because the caller's buffer may be gone by the
    // time the GUI thread runs it. The result tells only about the posting, not how the command
    // went.
    return PostToGui([command = std::string(text)] {
        WithMainWindow([&](CDlgMainBase& main) { SendWindowMessage(main.hwnd, MsgApp, 0, HostArg(command.c_str())); });
    });
}

bool CDlgMainBase::OnTextCommand(uintptr_t wParam, intptr_t lParam) {
    const char* text = HostText(lParam);
    if (!text) return false;
    // The command is a copy, so a handler does not depend on the sender's text while it runs.
    const TextCommand command = SplitTextCommand(text);
    // An unknown verb is reported to the user but still counts as handled; only missing text
    // returns false.
    if (const Verb* verb = FindVerb(command.verb)) verb->handler(*this, command, wParam);
    else ReportError("COMMAND_ERROR");
    return true;
}
