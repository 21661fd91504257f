/*
 * Starts an installed XUL player as a detached process on one file or two. LaunchPlayer first
 * makes sure the application is there, then picks a runtime, prepares the profile and its
 * language, and builds the argument vector and environment. Folders, search path and locale come
 * in through PlayerPlaces, so the steps that use them don't ask the system themselves; the
 * registry lookup and the copied environment are the exceptions.
 */
#include "gui/player_launcher.h"

#include "gui/external_player.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/registry.h"
#include "kzcommon/value_utils.h"
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kPlayerApplication = "quorinvex/application.ini";
constexpr const char* kPlayerData = "Tallis Mertonworks/Quorinvex/";
constexpr const char* kProfileName = "Name=quorinvex";
constexpr const char* kFirefoxKey = "SOFTWARE\\Mozilla\\Mozilla Firefox";
// Firefox 3 was the first to run XUL applications with "-app".
constexpr int kFirstFirefoxWithApp = 3;

// An unset variable and an empty one both come back as an empty text.
std::string FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsProgram(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The program on the PATH text, or empty.
std::string FindOnPath(const std::string& searchPath, const char* name) {
    size_t begin = 0;
    // For "/usr/bin:/bin" the parts begin at 0 and 9, and begin then reaches 14, past the size of
    // 13, which ends the loop. Empty parts are skipped and so never stand for the current folder.
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(':', begin);
        if (end == std::string::npos) end = searchPath.size();
        std::string folder = searchPath.substr(begin, end - begin);
        if (!folder.empty()) {
            const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
            if (IsProgram(candidate)) return candidate;
        }
        begin = end + 1;
    }
    return "";
}

// The Firefox the registry stand-in names, when its version runs XUL applications.
std::string RegisteredFirefox() {
    char version[32];
    if (ReadRegKey(kFirefoxKey, "CurrentVersion", version, sizeof version) != 0) return "";
    // The version is cut at its first blank because it becomes part of the next key: "3.6 (en-US)"
    // leads to "Mozilla Firefox 3.6\bin".
    if (char* blank = std::strchr(version, ' ')) *blank = '\0';
    if (ParseLeadingInt(version) < kFirstFirefoxWithApp) return "";
    char path[260];
    const std::string binKey = std::string(kFirefoxKey) + " " + version + "\\bin";
    if (ReadRegKey(binKey.c_str(), "PathToExe", path, sizeof path) != 0) return "";
    return IsProgram(path) ? path : "";
}

std::string PlayerDataFolder(const PlayerPlaces& places) { return places.appData + kPlayerData; }

// The profile list's entry for the player's profile, numbered after those already listed.
std::string ProfileEntry(int number) {
    return "[Profile" + FormatInt(number) + "]\r\n" + kProfileName + "\r\nIsRelative=1\r\nPath=Profiles/quorinvex\r\n";
}

// Counts section heads to get the next free number, which relies on the list being numbered from 0
// without gaps: two profiles make the new one [Profile2].
int ListedProfiles(const std::string& list) {
    int count = 0;
    for (size_t at = list.find("[Profile"); at != std::string::npos; at = list.find("[Profile", at + 1)) ++count;
    return count;
}

// Simplified Chinese, as the system's code page 936 was.
bool IsSimplifiedChinese(const std::string& locale) {
    return locale.starts_with("zh_CN") || locale.starts_with("zh_SG");
}

void WriteLocalePreference(const PlayerPlaces& places) {
    const std::string path = PlayerProfileFolder(places) + "prefs.js";
    // The file is written only when there is none yet; saving over it would lose the settings it
    // already holds.
    if (FileExist(path.c_str())) return;
    const std::string locale = IsSimplifiedChinese(places.locale) ? "zh-CN" : "en-US";
    SaveTextFile(path.c_str(), "user_pref('general.useragent.locale','" + locale + "');");
}

// A name that begins with '-' would be read as an option.
std::string AsFileArgument(const std::string& file) { return file.starts_with("-") ? "./" + file : file; }

}  // namespace

PlayerPlaces PlayerPlacesOfThisRun() {
    PlayerPlaces places;
    places.programFolder = GetAppPath();
    places.searchPath = FromEnv("PATH");
    places.appData = UserConfigBase();
    // The first name with a value wins, in the order POSIX gives these variables, so LC_ALL
    // overrides LANG.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        places.locale = FromEnv(name);
        if (!places.locale.empty()) break;
    }
    return places;
}

PlayerRuntime FindXulRunner(const PlayerPlaces& places) {
    const std::string bundled = places.programFolder + "xulrunner/xulrunner";
    // The runtime beside the program takes application.ini directly and needs no "-app"; the
    // Firefox found through the registry or PATH does.
    if (IsProgram(bundled)) return {bundled, false};
    if (std::string registered = RegisteredFirefox(); !registered.empty()) return {registered, true};
    const std::string onPath = FindOnPath(places.searchPath, "firefox");
    return onPath.empty() ? PlayerRuntime{"firefox", false} : PlayerRuntime{onPath, true};
}

std::string PlayerProfileFolder(const PlayerPlaces& places) {
    return PlayerDataFolder(places) + "Profiles/quorinvex/";
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::string text;
    // Keeps an unreadable file apart from an empty text, for callers to which the difference
    // matters.
    if (LoadTextFile(path.c_str(), text) < 0) return std::nullopt;
    return text;
}

// Can be called before every start: once the list holds the profile's name, nothing more is
// written. A missing list is begun afresh with a [General] section, while an existing one is
// extended, after a line break if its last line lacks one, so that the new section head starts its
// own line.
bool EnsurePlayerProfile(const PlayerPlaces& places) {
    if (MakeDir(PlayerProfileFolder(places).c_str()) != 0) return false;
    const std::string listPath = PlayerDataFolder(places) + "profiles.ini";
    const std::string list = ReadWholeFile(listPath).value_or("");
    if (list.find(kProfileName) != std::string::npos) return true;
    // Profiles the user made with the player stay listed.
    const std::string text = list.empty() ? "[General]\r\nStartWithLastProfile=1\r\n" + ProfileEntry(0)
                                          : list + (list.ends_with('\n') ? "" : "\r\n") + ProfileEntry(ListedProfiles(list));
    return SaveTextFile(listPath.c_str(), text) == 0;
}

// With Firefox and two files the vector reads: firefox, -app, .../application.ini, -dual, first,
// second. Each name is an element of its own, so blanks in it need no quoting.
std::vector<std::string> PlayerArgv(const PlayerPlaces& places, const PlayerRuntime& runtime,
                                    const std::string& file, const std::string* second) {
    std::vector<std::string> argv{runtime.path};
    if (runtime.needsApp) argv.push_back("-app");
    argv.push_back(places.programFolder + kPlayerApplication);
    if (second) {
        argv.push_back("-dual");
        argv.push_back(AsFileArgument(file));
        argv.push_back(AsFileArgument(*second));
    } else {
        argv.push_back(AsFileArgument(file));
    }
    return argv;
}

bool LaunchPlayer(const PlayerPlaces& places, const std::string& file, const std::string* second) {
    // Tested first, so that nothing is created in the user's folder when the player is not
    // installed.
    if (!FileExist((places.programFolder + kPlayerApplication).c_str())) return false;
    const PlayerRuntime runtime = FindXulRunner(places);
    EnsurePlayerProfile(places);  // the player makes do without it
    // Comes after EnsurePlayerProfile, which makes the folder that prefs.js goes into.
    WriteLocalePreference(places);
    // The player finds its plug-ins beside the program; only its own environment says so.
    std::vector<std::string> variables;
    // An inherited MOZ_PLUGIN_PATH is left out, so the list holds just the one added below. The 16
    // is the length of the name with its '='.
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "MOZ_PLUGIN_PATH=", 16) != 0) variables.emplace_back(*entry);
    variables.push_back("MOZ_PLUGIN_PATH=" + places.programFolder);
    std::vector<char*> environment;
    // These pointers lead into the strings of variables, so nothing may be added to that vector
    // from here on: a reallocation would leave them dangling. Both vectors must also outlive the
    // start call, and the closing null ends the list as environ's does.
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    SubprocessSpec spec;
    spec.argv = PlayerArgv(places, runtime, file, second);
    spec.workingFolder = places.programFolder.c_str();
    spec.environment = environment.data();
    return StartDetachedProgram(std::move(spec)) > 0;
}

bool LaunchPlayer(const std::string& file, const std::string* second) {
    return LaunchPlayer(PlayerPlacesOfThisRun(), file, second);
}
