/*
 * Takes the application from process start to a ready state. InitApplication fills the shared
 * start-up record and the host, then runs StartProgram with two callbacks: one settles the edition
 * before it returns the user preferences path, the other opens the tool log and starts the
 * start-up thread. Only after that succeeds are the language, caption, version text, streaming
 * server and automatic start set up from preferences. A failure goes through ShowStartupError,
 * whose -1 becomes the result.
 */
#include "gui/startup.h"

#include "core/host/engine_host.h"
#include "core/host/one_arg_format.h"
#include "core/prefs/pref_access.h"
#include "core/engine/program_start.h"
#include "core/engine/web_server_link.h"
#include "gui/data_path.h"
#include "gui/gui_events.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/message_box.h"
#include "gui/notify_gui.h"
#include "gui/startup_state.h"
#include "gui/startup_thread.h"
#include "gui/terminal_output.h"
#include "gui/terminate_signals.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <unistd.h>
#include <wx/defs.h>

#include <climits>
#include <cstdio>

namespace {

constexpr size_t kEditionTagLimit = 31;
constexpr size_t kPluginPrefix = 4;
constexpr int kChineseLanguage = 2;

struct Edition {
    const char* tag;
    const char* name;
};

// The device plug-ins that make an edition; two tags name the same one.
constexpr Edition kEditions[] = {
    {"phone", "phone"}, {"mobile", "phone"}, {"pmp", "player"}, {"game", "console"},
    {"home", "home"},   {"pda", "pda"},      {"car", "car"},
};

void FindEdition() {
    StartupState& s = TheStartup();
    s.editionTag = EditionTagOf(GetPrefString("overall.ui.lastLoadedPlugin"));
    s.editionName = EditionNameOf(s.editionTag);
}

// Runs before BuildVersionText, which takes its wording from the interface strings.
void LoadLanguage() {
    int language = GetPrefInt("overall.ui.language");
    TheStartup().languageSuffix = language == kChineseLanguage ? "_zh" : "";
    GuiStrings().Load("lang.xml", "kzgui", language);
    PluginStrings().Load("lang.xml", "plugins", language);
}

}  // namespace

// The terminal line is written in every case; the box needs the GUI thread and is left out once
// termination was requested. A countdown of 0 is passed unless quitAfterRun is set.
int ShowStartupError(const char* text) {
    WriteTerminalLine(text);
    if (IsGuiThread() && !TerminateRequested())
        ShowMessageBox(nullptr, text, "", wxOK, {quitAfterRun ? UnattendedCountdown() : 0, wxID_OK});
    return -1;
}

std::string EditionTagOf(const char* pluginName) {
    std::string name = pluginName ? pluginName : "";
    if (name.size() <= kPluginPrefix) return "";
    size_t dot = name.find('.');
    // A dot inside the first four characters does not end the tag. "abcdphone.so" has its dot at 9
    // and gives "phone"; "ab.cdefg" gives "defg"; "abcd.so" gives an empty tag.
    size_t end = dot != std::string::npos && dot >= kPluginPrefix ? dot : name.size();
    return name.substr(kPluginPrefix, end - kPluginPrefix).substr(0, kEditionTagLimit);
}

// The match is exact and case-sensitive: "mobile" gives "phone", "Mobile" gives nothing.
std::string EditionNameOf(const std::string& tag) {
    for (const Edition& e : kEditions)
        if (tag == e.tag) return e.name;
    return "";
}

std::string BuildCaption(const char* setting) {
    std::string caption = setting ? setting : "";
    // Tested before the product name, so a leading dot always wins; "." alone gives an empty
    // title. A null setting counts as empty and ends at the default.
    if (!caption.empty() && caption[0] == '.') return caption.substr(1);
    if (caption.find("Velquarion") != std::string::npos) return caption;
    return std::string(kProductName) + " " + FormatInt(kReleaseYear) + " build " + FormatInt(kBuildNumber);
}

std::string BuildVersionText() {
    // The moment this source file was compiled, which stays the same when only other files are
    // rebuilt.
    const char* built = __DATE__ ", " __TIME__;
    std::string text = FormatArgs(GuiText("ver_info"), {kProductName, 1LL, 2LL, 0LL, static_cast<long long>(kBuildNumber), built});
    return text + "\n\n" + GuiText("copyright_info");
}

int StartStreaming() {
    std::string cache = GetPrefString("overall.streaming.cacheDir");
    // An empty setting means the "streaming" folder in the user data folder.
    if (cache.empty()) cache = GetDataPath("streaming");
    MakeDir(cache.c_str());
    return StartStreamingServer(GetPrefInt("overall.streaming.port"), cache.c_str());
}

int InitApplication() {
    StartupState& s = TheStartup();
    // The command line's relative names are the user's, taken from where the program was started.
    char started[PATH_MAX];
    // getcwd gives null when it fails or the path does not fit; the folder is then left empty.
    s.startFolder = getcwd(started, sizeof started) ? started : "";
    EngineHost& host = AppHost();
    host.callback = NotifyGui;
    host.buildNumber = kBuildNumber;
    s.editionTag.clear();
    ProgramStart start;
    start.definitionsFile = s.definitionsFile;
    // The edition names the standard data folder; a kzlocal.dat beside the program keeps the data there.
    start.userPrefsPath = [] {
        FindEdition();
        // Has to precede UserPrefsPath, so that the default is in place when the path is worked
        // out.
        if (FileExist((GetAppPath() + "kzlocal.dat").c_str())) SetPrefDefault("overall.ui.dataDir", ".");
        return UserPrefsPath();
    };
    start.beforeEngine = [] {
        // Before any tool runs: the terminal is for the program's own messages.
        if (OpenToolLog(GetDataPath(kToolLogName)) != 0) std::perror("velquarion: tool log");
        StartStartupThread();
        return true;
    };
    if (const int result = StartProgram(host, start); result != ProgramStarted)
        return ShowStartupError(ProgramStartFailure(result));
    s.webServerRuns = host.httpPort != 0;
    LoadLanguage();
    s.caption = BuildCaption(GetPrefString("overall.ui.caption"));
    s.versionText = BuildVersionText();
    // The result is not used: a streaming server that fails to start does not stop the program.
    if (GetPrefInt("overall.task.mode") == static_cast<int>(TaskMode::Streaming)) StartStreaming();
    // With autoTask off the delay is 0 whatever autoStartDelay holds.
    host.autoStartDelay = GetPrefInt("overall.automation.autoTask") ? GetPrefInt("overall.automation.autoStartDelay") : 0;
    return 0;
}
