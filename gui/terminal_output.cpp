/*
 * Keeps the program's own messages and the tools' text apart and writes both under one mutex. A
 * flag remembers whether a progress line stands at the cursor, so that the next full line clears
 * it first instead of being appended to it. Each message is put together as one string, including
 * the clearing code, and handed over in one write. The functions that only build text take no lock
 * and touch no shared state.
 */
#include "gui/terminal_output.h"

#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "platform/subprocess.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace {

// Goes back to the first column and erases to the end of the line, so a shorter text leaves
// nothing of a longer one behind.
constexpr const char* kClearLine = "\r\033[K";

struct Terminal {
    std::mutex mutex;
    bool progressShown = false;  // the cursor stands at the end of a progress line
};

// Built on first use, which C++ makes safe between threads.
Terminal& TheTerminal() {
    static Terminal terminal;
    return terminal;
}

// Asked once and remembered for the life of the process.
bool StdoutIsTerminal() {
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

void Write(int fd, const std::string& text) { (void)WriteFd(fd, text.data(), text.size()); }

// ":" and two digits.
void AppendTwoDigits(std::string& text, int n) {
    text += n < 10 ? ":0" : ":";
    text += FormatInt(n);
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string TimeText(int seconds) {
    // 3725 seconds give 1, then 3725 / 60 % 60 = 2, then 3725 % 60 = 5: "1:02:05". 42 seconds give
    // "0:42".
    std::string text = FormatInt(seconds >= 3600 ? seconds / 3600 : seconds / 60);
    if (seconds >= 3600) AppendTwoDigits(text, seconds / 60 % 60);
    AppendTwoDigits(text, seconds % 60);
    return text;
}

struct ErrorText {
    TaskError error;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {TaskError::TempFolder, "the temporary folder cannot be written"},
    {TaskError::SourceMissing, "the source does not exist"},
    {TaskError::NothingToEncode, "there is nothing to encode"},
    {TaskError::AudioFormat, "the audio format cannot be handled"},
    {TaskError::VideoFormat, "the video format cannot be handled"},
    {TaskError::AudioSource, "the audio cannot be decoded"},
    {TaskError::AudioEncoder, "the audio encoder failed"},
    {TaskError::VideoSource, "the video cannot be decoded"},
    {TaskError::VideoEncoder, "the video encoder failed"},
    {TaskError::Multiplexing, "the multiplexer failed"},
    {TaskError::NoStreams, "no audio or video stream can be read"},
    {TaskError::Tagging, "the tags cannot be written"},
    {TaskError::Duration, "the duration cannot be found"},
};

// What the error code says, and the code (its explanation page has the number).
std::string ErrorReason(TaskError error) {
    // A code without an entry in the table yields just "error" and its number, so the result is
    // never empty.
    std::string text = "error " + FormatInt(static_cast<int>(error));
    for (const ErrorText& e : kErrorTexts)
        if (e.error == error) return e.text + (" (" + text + ")");
    return text;
}

}  // namespace

int OpenToolLog(const std::string& path) {
    // O_TRUNC drops the log of the last start. O_APPEND puts each write at the end of the file, so
    // writers with positions of their own do not overwrite one another.
    int fd = MoveAboveStdio(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
    if (fd < 0) return -1;
    Terminal& t = TheTerminal();
    std::lock_guard<std::mutex> lock(t.mutex);
    // An earlier log stays open: a child may be starting with it right now.
    SetToolConsole(fd);
    return 0;
}

void WriteToolText(const std::string& text) {
    Terminal& t = TheTerminal();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A negative descriptor means no log is open.
    const int toolLog = ToolConsole();
    Write(toolLog >= 0 ? toolLog : STDOUT_FILENO, text);
}

void WriteTerminalLine(const std::string& text) {
    Terminal& t = TheTerminal();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::string line = t.progressShown ? kClearLine : "";
    t.progressShown = false;
    line += text;
    // Text that brings its own newline gets no second one; empty text gives an empty line.
    if (line.empty() || line.back() != '\n') line += '\n';
    Write(STDOUT_FILENO, line);
}

void ShowTerminalProgress(const std::string& text) {
    if (!StdoutIsTerminal()) return;
    Terminal& t = TheTerminal();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Clearing when no progress line is shown writes nothing, so a caller may clear at will.
    if (text.empty() && !t.progressShown) return;
    Write(STDOUT_FILENO, kClearLine + text);
    t.progressShown = !text.empty();
}

void ShowTerminalProgress(const Task& task, int secondsLeft) {
    if (StdoutIsTerminal()) ShowTerminalProgress(TerminalProgressText(task, secondsLeft));
}

std::string TerminalProgressText(const Task& task, int secondsLeft) {
    std::string text = std::string(task.source.str()) + ": " + FormatFixed(task.progress, 1) + "%";
    if (task.videoProgress.fps > 0.0f) text += ", " + FormatFixed(task.videoProgress.fps, 0) + " fps";
    // Zero or a negative number counts as not known.
    if (secondsLeft > 0) text += ", " + TimeText(secondsLeft) + " left";
    return text;
}

// A given reason takes precedence over the error code. A finished task without an output name
// reads "SOURCE -> done", and a state not listed here counts as stopped.
std::string TaskResultLine(const Task& task, const std::string& reason) {
    const std::string source = task.source.str();
    const char* output = task.destFile.str();
    switch (task.state) {
        case TaskState::Done: return source + " -> " + (*output ? output : "done");
        case TaskState::Skipped:
        case TaskState::Skipping: return source + ": skipped" + (reason.empty() ? "" : ": " + reason);
        case TaskState::Error: return source + ": failed: " + (reason.empty() ? ErrorReason(task.error) : reason);
        default: return source + ": stopped";
    }
}
