/*
 * Stands in for a shell when the engine runs without one: messages go to standard output and
 * questions are answered at once, so a run never waits for input.
 */
#include "core/engine/engine.h"

#include "core/host/host_event.h"

#include <cstdio>

int32_t ConsoleHostCallback(int32_t event, intptr_t first, intptr_t) {
    const char* text = first ? HostText(first) : "";
    switch (static_cast<HostEvent>(event)) {
        case HostEvent::ErrorMessage:
            std::printf("[alert] %s\n", text);
            return 0;
        case HostEvent::InfoMessage:
            std::printf("[popup] %s\n", text);
            return 0;
        case HostEvent::AskYesNoCancel:
            // This question has its own answer constant; the two-way questions below take a plain
            // 1 as agreement.
            return kAnswerYes;
        case HostEvent::AskYesNo:
        case HostEvent::AskPersistChoice:
        case HostEvent::AskOkCancel:
            return 1;
        default:
            return 0;
    }
}
