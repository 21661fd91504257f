// NotifyGui: the host callback that start-up installs in the EngineHost. The
// core reports everything the user should see through it, and GUI parts call
// it to reuse its prompts and status handling. It runs on the thread that sends
// the event (queue workers, job threads, the web server's threads, the GUI
// thread): every window operation goes to the GUI thread through the call
// queue, and a question from another thread waits there for its answer while
// the GUI thread goes on. The GUI mutex serialises prompts, log output and the task
// start and end processing. What the prompts say also goes to the terminal
// (gui/terminal_output.h), and the core's console text to the tool log.
#pragma once

#include <cstdint>
#include <string>

// The answer to the event (see core/host/host_event.h); 1 for codes it does not handle.
int32_t NotifyGui(int32_t event, intptr_t first, intptr_t second);

// The recent log lines, separated by "\r\n", at most about 16 KB.
std::string LogBufferText();
void ClearLogBuffer();
