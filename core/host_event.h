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
    AskYesNoCancel = 5,
    AskYesNo = 6,
    AskPersistChoice = 7,
    AskOkCancel = 8,
    AskTimed = 9,
    LogLine = 10,
    StatusText = 12,
    TaskStateChanged = 13,
    RefreshRequest = 14,
    QueueChanged = 15,
    ExpertViewText = 16,
    TaskStarted = 17,
    TaskFinished = 18,
    QueueRunStarting = 19,
    QueueRunFinished = 20,
    TextCommand = 21,
    PreviewFrame = 22,
    ImageSequenceSelected = 23,
    PrefsImported = 24,
    RememberWindow = 25,
    IdentifyOutput = 26,
};

using HostCallback = int32_t (*)(int32_t event, intptr_t first, intptr_t second);

inline intptr_t HostArg(const void* p) { return reinterpret_cast<intptr_t>(p); }
inline const char* HostText(intptr_t arg) { return reinterpret_cast<const char*>(arg); }

// The callback the core reports through; null until the engine has a host.
void SetHostCallback(HostCallback callback);
HostCallback GetHostCallback();
// Calls the host's callback; 0 when there is none.
int32_t SendHostEvent(HostEvent event, intptr_t first = 0, intptr_t second = 0);
