// The console window is the terminal the program was started from. Its
// standard output carries the program's own messages, one line each (what its
// dialogs say, and one line per task: its source and its output or why it
// failed), and, when it is a terminal, a progress line rewritten in place. The
// tools' own output (their banners and statistics, the command lines and the
// core's console text) goes to the tool log instead.
#pragma once

#include <string>

struct Task;

// The tool log's name in the user data folder.
constexpr const char* kToolLogName = "tools.log";

// Opens the tool log afresh (it holds the tools' output of the latest start)
// and sends the tools' output there. -1 when it cannot be opened: their output
// then stays on the terminal.
int OpenToolLog(const std::string& path);
// The tools' console text: to the tool log when it is open, else to standard output.
void WriteToolText(const std::string& text);

// One line of the program's own; a progress line showing is cleared first.
void WriteTerminalLine(const std::string& text);
// Rewrites the progress line, empty clears it. Only on a terminal: written to
// a file, occasional progress lines would only clutter it.
void ShowTerminalProgress(const std::string& text);
// The progress line of a running task (TerminalProgressText), made only when there is a terminal to show it.
void ShowTerminalProgress(const Task& task, int secondsLeft);

// "SOURCE: 12.5%, 250 fps, 0:42 left" for a running task; the fps and the time
// left only when known.
std::string TerminalProgressText(const Task& task, int secondsLeft);
// The line of a finished task: "SOURCE -> OUTPUT", or the source followed by
// why it did not give one: reason (the message its run showed last), else
// what its error code says.
std::string TaskResultLine(const Task& task, const std::string& reason);
