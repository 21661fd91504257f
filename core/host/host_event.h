// The numbered events through which the core reports to its host, and the
// callback that receives them. Both arguments are pointer-sized: texts and
// records travel as pointers, numbers as themselves.
#pragma once

#include <cstdint>

enum class HostEvent : int32_t {
    ConsoleText = 1,
    ErrorMessage = 2,
    CommandLine = 3,
    InfoMessage = 4,
    AskYesNoCancel = 5,  // answers 6 yes, 7 no, 2 cancel
    AskYesNo = 6,        // nonzero yes, 0 no
    AskPersistChoice = 7,
    AskOkCancel = 8,
    AskTimed = 9,
    LogLine = 10,
    StatusText = 12,  // null clears
    TaskStateChanged = 13,
    RefreshRequest = 14,  // 1 a job started, 2 preferences changed
    QueueChanged = 15,
    ExpertViewText = 16,
    TaskStarted = 17,       // the Task and its queue index
    TaskFinished = 18,      // the Task and its queue index
    QueueRunStarting = 19,  // answer 2 cancels the run
    QueueRunFinished = 20,
    TextCommand = 21,
    PreviewFrame = 22,
    ImageSequenceSelected = 23,
    PrefsImported = 24,
    RememberWindow = 25,
    IdentifyOutput = 26,
};

// The answers to AskYesNoCancel.
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kAnswerNo = 7;
constexpr int32_t kAnswerCancel = 2;

using HostCallback = int32_t (*)(int32_t event, intptr_t first, intptr_t second);

inline intptr_t HostArg(const void* p) { return reinterpret_cast<intptr_t>(p); }
inline const char* HostText(intptr_t arg) { return reinterpret_cast<const char*>(arg); }

// The callback of the engine's host record (core/host/engine_host.h).
void SetHostCallback(HostCallback callback);
HostCallback GetHostCallback();
// Calls the host record's callback; 0 when it has none.
int32_t SendHostEvent(HostEvent event, intptr_t first = 0, intptr_t second = 0);
