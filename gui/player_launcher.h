// The launcher of the maker's media player Quorinvex, an XUL application that
// may sit beside the program ("quorinvex/application.ini" in the program
// folder). It runs through the XUL runtime beside the program, else through
// Firefox with "-app": the one the registry stand-in names, else the one on
// PATH. Its profile lives in the user's configuration folder, under
// "Tallis Mertonworks/Quorinvex". Started from an argument vector, never a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Where the launcher looks, taken from the running program and its environment.
struct PlayerPlaces {
    std::string programFolder;  // ends in '/'
    std::string searchPath;     // a PATH text
    std::string appData;        // the user's configuration folder, ends in '/'
    std::string locale;         // the user's locale name (LC_ALL, LC_CTYPE or LANG)
};
PlayerPlaces PlayerPlacesOfThisRun();

struct PlayerRuntime {
    std::string path;
    bool needsApp = false;  // Firefox runs the player with "-app"
};
PlayerRuntime FindXulRunner(const PlayerPlaces& places);

std::string PlayerProfileFolder(const PlayerPlaces& places);
// The profile list names the player's profile, already or after writing it.
bool EnsurePlayerProfile(const PlayerPlaces& places);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The player's argument vector for one file, or two side by side ("-dual").
std::vector<std::string> PlayerArgv(const PlayerPlaces& places, const PlayerRuntime& runtime,
                                    const std::string& file, const std::string* second);

// Starts the player on the file (and the second, when given): false when the
// player is not installed or its runtime did not start.
bool LaunchPlayer(const PlayerPlaces& places, const std::string& file, const std::string* second);
bool LaunchPlayer(const std::string& file, const std::string* second = nullptr);
