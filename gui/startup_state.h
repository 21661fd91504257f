// What start-up works out for the rest of the run: the command line's choices,
// the edition, language, caption and version texts, and the records and locks
// that the core event handler, run control and the main window share.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct EngineHost;

constexpr int32_t kBuildNumber = 5306;
constexpr int32_t kReleaseYear = 2026;
constexpr const char* kProductName = "Velquarion x64";

// The answer "-assume" gives to three-way questions.
enum AssumedAnswer : int32_t {
    AssumeNone = 0,
    AssumeYes = 1,
    AssumeNo = 2,
    AssumeCancel = 3,
    AssumeDefault = 4,
};

struct StartupState {
    std::string definitionsFile = "kzcore.xml";
    std::string startFolder;  // the current folder the program was started in
    bool startFlag = false;  // "-start": the queue starts once the main window exists
    int32_t assumedAnswer = AssumeNone;
    bool pluginNamed = false;  // "-plugin" was given; pluginName then holds its first value
    std::string pluginName;
    std::string dropBoxName;
    int32_t uiMode = 0;
    bool rebuild = false;  // the main window changes between the two window classes
    bool minimisedStart = false;
    std::string editionTag;
    std::string editionName;
    std::string languageSuffix;
    std::string caption;
    std::string versionText;
    bool webServerRuns = false;
};

StartupState& TheStartup();
// Back to a fresh start (tests run start-up more than once in one process).
void ResetStartup();

// The host record the GUI hands to the core.
EngineHost& AppHost();
// Serialises the core event handler's prompts, console and log output and its
// task start and end processing. Recursive: a holder may send further events.
std::recursive_timed_mutex& GuiMutex();

// What happens when a queue run ends: 0 none, 1 power off, 2 hibernate, 3
// stand-by, 4 reboot, 5 log off; and whether the program then ends.
extern std::atomic<int32_t> ActionOnFinish;
extern std::atomic<bool> quitAfterRun;
// The task-list row of the task last started or finished.
extern std::atomic<int32_t> runningRow;
