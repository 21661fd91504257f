/*
 * Starts an outside program, moves bytes through the parent's pipe ends, and waits for, signals or
 * ends the child. A start first clears what the previous child left, makes the pipes the flags ask
 * for, passes the child's ends on and closes them here. Reads and drains share one mutex; reads of
 * standard output meet in ReadSome, which hands out text saved by an earlier wait before it
 * touches the pipe. A wait also drains console pipes, but only while it can get that mutex, so it
 * never takes bytes from under a reader. The free functions at the end work without the class.
 */
#include "core/tools/child_process.h"

#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "platform/pipe.h"
#include "platform/process_control.h"
#include "platform/process_figures.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// How long Kill waits for the killed child to be reaped, so its exit code can be read at once.
constexpr int kKillReapMs = 2000;
// Console text Wait keeps for the next read; older text is dropped beyond it.
constexpr size_t kPendingLimit = 1 << 20;
// Wait gives the lock back to a reader this often.
constexpr int kDrainSliceMs = 50;
// How much of the standard-error text is kept: enough for a tool's final report.
constexpr size_t kStderrTailLimit = 4096;

// Poll time left until a deadline (-1 = none).
int TimeLeft(int64_t deadline) {
    if (deadline < 0) return -1;
    int64_t left = deadline - GetTime();
    // A passed deadline gives 0, so poll looks once and returns: deadline 5000 at time 5200 leaves
    // -200, hence 0. Without the clamp that negative value would make poll wait for ever. The
    // upper clamp is there because poll takes an int.
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// INT_MIN marks an unknown class because every number from -20 to 19, -1 included, is a real nice
// value.
int NiceOfPriorityClass(uint32_t priorityClass) {
    switch (priorityClass) {
    case IdlePriorityClass: return 19;
    case BelowNormalPriorityClass: return 10;
    case NormalPriorityClass: return 0;
    case AboveNormalPriorityClass: return -5;
    case HighPriorityClass: return -10;
    case RealtimePriorityClass: return -20;
    default: return INT_MIN;
    }
}

}  // namespace

CChildProcess::CChildProcess(uint32_t flags) : flags_(flags) {}

CChildProcess::~CChildProcess() { Close(); }

// PipeStderr wins when both flags are set: standard error then has its own pipe and standard
// output stays pure data.
bool CChildProcess::StdoutCarriesStderr() const {
    return (flags_ & StderrToStdout) && !(flags_ & PipeStderr);
}

bool CChildProcess::Spawn(const char* commandLine, const char* folder, char* const* environment,
                          const std::vector<int>& inherit) {
    return Start(commandLine, folder, environment, inherit, false);
}

bool CChildProcess::Run(const char* commandLine, const char* folder, const std::vector<int>& inherit) {
    return Start(commandLine, folder, nullptr, inherit, true);
}

bool CChildProcess::Start(const char* commandLine, const char* folder, char* const* environment,
                          const std::vector<int>& inherit, bool run) {
    // The output buffer survives: callers size it before the start.
    EndChild();
    SubprocessSpec spec;
    spec.argv = CommandLineToArgv(commandLine ? commandLine : "");
    spec.workingFolder = folder;
    spec.environment = environment;
    spec.inherited = inherit;

    // Only Run heeds NoStdHandles and ShowWindow here; Spawn makes the pipes asked for whatever
    // those two say.
    const bool pipes = !(run && (flags_ & (NoStdHandles | ShowWindow)));
    if (run && (flags_ & NoStdHandles)) spec.stdio[0] = spec.stdio[1] = spec.stdio[2] = kNullStream;
    // These are defaults that the pipes below replace. Run with PipeStdout alone ends with input
    // on the null stream, output on the pipe and standard error untouched. If the pipe cannot be
    // made, output stays on the null stream.
    if (run && pipes && (flags_ & (PipeStdin | PipeStdout | PipeStderr)))
        spec.stdio[0] = spec.stdio[1] = kNullStream;
    // A pipe that cannot be made is simply absent. Pipes that carry data get
    // the largest buffer (a 64 KiB pipe caps raw 1080p far below what an
    // encoder takes); console pipes keep the default.
    PipeFds in, out, err;
    if (pipes && (flags_ & PipeStdin) && OpenPipe(in, true) == 0) {
        spec.stdio[0] = in.read;
        stdin_ = in.write;
    }
    if (pipes && (flags_ & PipeStdout) && OpenPipe(out, !StdoutCarriesStderr()) == 0) {
        spec.stdio[1] = out.write;
        if (StdoutCarriesStderr()) spec.stdio[2] = out.write;
        stdout_ = out.read;
    }
    if (pipes && (flags_ & PipeStderr) && OpenPipe(err, false) == 0) {
        spec.stdio[2] = err.write;
        stderr_ = err.read;
    }
    int result = process_.Start(spec);
    // The child's ends must not stay open here. While this process held a write end, reading
    // stdout_ or stderr_ would never come to the end of the stream, even after the child had gone.
    CloseFd(in.read);
    CloseFd(out.write);
    CloseFd(err.write);
    // stdin_, stdout_ and stderr_ may already hold the parent's ends, so a failed start has to
    // release them too.
    if (result != 0) {
        EndChild();
        return false;
    }
    flags_ = run ? (flags_ | Win32Handles) : (flags_ & ~Win32Handles);
    return true;
}

// The shared read step; the caller holds readMutex_ and passes a positive count. Returns the bytes
// of a single read, 0 when the deadline passes, -1 at the end or on failure. A deadline of -1
// waits without limit.
int CChildProcess::ReadSome(void* buffer, int count, int64_t deadline) {
    // Saved text is older than anything still in the pipe, so it goes first to keep the order. It
    // is served even after standard output has been closed.
    if (!pending_.empty()) {
        size_t n = std::min(pending_.size(), static_cast<size_t>(count));
        std::memcpy(buffer, pending_.data(), n);
        pending_.erase(0, n);
        return static_cast<int>(n);
    }
    if (stdout_ < 0) return -1;
    while (true) {
        // A separate standard-error pipe is drained meanwhile, or a child
        // that fills it would stop writing the output waited for here.
        pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
        // With n at 1 poll ignores the second entry. An ended standard-error pipe must be left
        // out, since its hang-up would wake poll every time and turn the loop into a spin.
        nfds_t n = stderr_ >= 0 && !stderrEnded_ ? 2 : 1;
        int r = poll(fds, n, TimeLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (n == 2 && fds[1].revents) DrainStderr();
        if (fds[0].revents & POLLNVAL) return -1;
        // Any event leads to a read, not just POLLIN: after a hang-up the read still fetches
        // remaining bytes, and then reports the end. If only standard error had something, the
        // loop polls again with the time that is left.
        if (fds[0].revents) {
            ssize_t got = ReadFd(stdout_, buffer, static_cast<size_t>(count));
            return got > 0 ? static_cast<int>(got) : -1;
        }
    }
}

int CChildProcess::ReadWithin(void* buffer, int count, int timeoutMs) {
    if (count <= 0) return 0;
    std::lock_guard<std::mutex> lock(readMutex_);
    // A negative timeout counts as 0, a look without waiting; it must not become the -1 that means
    // no limit.
    return ReadSome(buffer, count, GetTime() + std::max(timeoutMs, 0));
}

// Holds readMutex_ for the whole wait, so DrainConsole and the draining in WaitForOutput stand
// aside meanwhile. Standard output is not drained here.
int CChildProcess::ReadStderrWithin(void* buffer, int count, int timeoutMs) {
    if (count <= 0) return 0;
    std::lock_guard<std::mutex> lock(readMutex_);
    if (stderr_ < 0 || stderrEnded_) return -1;
    const int64_t deadline = GetTime() + std::max(timeoutMs, 0);
    for (;;) {
        pollfd p{stderr_, POLLIN, 0};
        const int r = poll(&p, 1, TimeLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return 0;
        const ssize_t got = r < 0 ? -1 : ReadFd(stderr_, buffer, static_cast<size_t>(count));
        if (got <= 0) {
            stderrEnded_ = true;
            return -1;
        }
        KeepStderrText(static_cast<const char*>(buffer), static_cast<size_t>(got));
        return static_cast<int>(got);
    }
}

// Does one read of at most 16 KiB. Callers hold readMutex_ and have seen an event from poll, as
// the read could otherwise block.
void CChildProcess::DrainStderr() {
    char scratch[16384];
    const ssize_t got = ReadFd(stderr_, scratch, sizeof scratch);
    if (got <= 0) {
        stderrEnded_ = true;
        return;
    }
    KeepStderrText(scratch, static_cast<size_t>(got));
}

void CChildProcess::KeepStderrText(const char* text, size_t length) {
    stderrTail_.append(text, length);
    // Cuts from the front so the newest text stays: 4000 bytes held plus 500 new make 4500, and
    // the oldest 404 go.
    if (stderrTail_.size() > kStderrTailLimit) stderrTail_.erase(0, stderrTail_.size() - kStderrTailLimit);
}

void CChildProcess::DrainConsole() {
    // Trying the lock instead of waiting for it keeps this call from hanging behind a reader that
    // may be blocked in poll without limit.
    std::unique_lock<std::mutex> lock(readMutex_, std::try_to_lock);
    while (lock.owns_lock() && stderr_ >= 0 && !stderrEnded_) {
        pollfd p{stderr_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        DrainStderr();
    }
}

std::string CChildProcess::GetStderrTail() {
    std::lock_guard<std::mutex> lock(readMutex_);
    return stderrTail_;
}

void CChildProcess::KeepConsoleText(const char* text, size_t length) {
    pending_.append(text, length);
    // The oldest bytes go first, so after a very chatty wait the next read may start in the middle
    // of a line.
    if (pending_.size() > kPendingLimit) pending_.erase(0, pending_.size() - kPendingLimit);
}

int CChildProcess::Read(void* buffer, int count) {
    if (count <= 0) return 0;
    std::lock_guard<std::mutex> lock(readMutex_);
    return ReadSome(buffer, count, -1);
}

// Keeps the lock across all its reads, so another reader cannot take bytes out of the middle of
// the block. A result below count means the stream ended or failed early; a count of 0 gives -1.
int CChildProcess::ReadExact(void* buffer, int count) {
    std::lock_guard<std::mutex> lock(readMutex_);
    if (stdout_ < 0 && pending_.empty()) return -1;
    char* p = static_cast<char*>(buffer);
    int total = 0;
    while (total < count) {
        int n = ReadSome(p + total, count - total, -1);
        if (n <= 0) break;
        total += n;
    }
    return total > 0 ? total : -1;
}

// Takes no lock itself, because ReadAll calls it with readMutex_ already held and that mutex is
// not recursive.
void CChildProcess::SetBufferSize(int size) {
    output_.reset(size > 0 ? new char[static_cast<size_t>(size)] : nullptr);
    outputSize_ = size > 0 ? size : 0;
    if (output_) output_[0] = '\0';
}

int CChildProcess::ReadAll(int timeoutMs) {
    std::lock_guard<std::mutex> lock(readMutex_);
    if (!output_) {
        if (!(flags_ & GrowableOutput)) return -1;
        SetBufferSize(256);
    }
    const int64_t deadline = timeoutMs < 0 ? -1 : GetTime() + timeoutMs;
    int length = 0;
    while (true) {
        // One byte is kept for the closing NUL. A 256-byte buffer takes 255 bytes of text, then
        // doubles to 512 if it may grow. Checking before the read also means ReadSome is never
        // asked for 0 bytes. Growth stops where doubling would overflow an int.
        if (length >= outputSize_ - 1) {
            if (!(flags_ & GrowableOutput) || outputSize_ > INT_MAX / 2) break;
            std::unique_ptr<char[]> bigger(new char[static_cast<size_t>(outputSize_) * 2]);
            std::memcpy(bigger.get(), output_.get(), static_cast<size_t>(length));
            output_ = std::move(bigger);
            outputSize_ *= 2;
        }
        int n = ReadSome(output_.get() + length, outputSize_ - 1 - length, deadline);
        // End, failure and timeout all stop the loop alike; the text read so far is kept and its
        // length returned, which may be 0.
        if (n <= 0) break;
        length += n;
    }
    output_[length] = '\0';
    return length;
}

// Does not take readMutex_, so one thread can feed the child while another is blocked reading its
// output.
int CChildProcess::Write(const void* data, int count) {
    if (stdin_ < 0 || !data || count < 0) return -1;
    size_t length = count > 0 ? static_cast<size_t>(count) : std::strlen(static_cast<const char*>(data));
    if (length == 0) return 0;
    return WriteFd(stdin_, data, length) < 0 ? -1 : static_cast<int>(length);
}

int CChildProcess::Wait(int milliseconds) { return WaitForOutput(milliseconds, {}); }

int CChildProcess::WaitForOutput(int milliseconds, std::vector<int> outputs) {
    if (milliseconds < 0 || !process_.started()) return -1;
    const int64_t deadline = GetTime() + milliseconds;
    // Standard output is drained only when it carries console text too. A pure data pipe is left
    // to its reader, and a child that fills it stalls until someone reads.
    bool stdoutOpen = StdoutCarriesStderr();
    std::vector<pollfd> fds;
    // A child that has already ended gives 1 at once, even if one of outputs still holds bytes.
    while (process_.Running()) {
        int left = TimeLeft(deadline);
        if (left == 0) return 0;
        fds.clear();
        if (process_.exitFd() >= 0) fds.push_back(pollfd{process_.exitFd(), POLLIN, 0});
        // The list is built in three parts: the exit descriptor if there is one, the caller's
        // outputs from firstOutput, the console pipes from firstConsole. The two indexes tell the
        // loops below which part an event belongs to.
        const size_t firstOutput = fds.size();
        for (int fd : outputs)
            if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
        const size_t firstConsole = fds.size();
        std::unique_lock<std::mutex> lock(readMutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            if (stdoutOpen && stdout_ >= 0) fds.push_back(pollfd{stdout_, POLLIN, 0});
            if (stderr_ >= 0 && !stderrEnded_) fds.push_back(pollfd{stderr_, POLLIN, 0});
            // With nothing to drain the lock is given up at once, so readers are not held off and
            // the poll below need not be cut into short slices.
            if (fds.size() == firstConsole) lock.unlock();
        }
        if (fds.empty()) {  // no exit descriptor on this system, and nothing to drain
            process_.Wait(std::min(left, 10));
            continue;
        }
        int slice = left;
        // Without an exit descriptor poll cannot notice the child's end, so the loop returns to
        // Running at least every 10 ms.
        if (process_.exitFd() < 0) slice = std::min(slice, 10);
        if (lock.owns_lock()) slice = std::min(slice, kDrainSliceMs);  // a reader may want the lock back
        if (poll(fds.data(), fds.size(), slice) < 0 && errno != EINTR) return -1;
        for (size_t i = firstOutput; i < firstConsole; ++i) {
            // Tested before the hang-up case: a pipe can report both at once, and its last bytes
            // still count as output.
            if (fds[i].revents & POLLIN) return 2;
            // A closed or broken pipe brings nothing more: the exit decides.
            if (fds[i].revents) std::replace(outputs.begin(), outputs.end(), fds[i].fd, -1);
        }
        for (size_t i = firstConsole; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == stderr_) {
                DrainStderr();
                continue;
            }
            char text[16384];
            ssize_t got = ReadFd(stdout_, text, sizeof text);
            if (got > 0) KeepConsoleText(text, static_cast<size_t>(got));
            else stdoutOpen = false;
        }
    }
    return 1;
}

bool CChildProcess::Kill() {
    if (!process_.Running() || !process_.Signal(SIGKILL)) return false;
    killed_ = true;
    // The result is true even if the child is not reaped within this time, since the signal was
    // delivered.
    process_.Wait(kKillReapMs);
    return true;
}

bool CChildProcess::GetExitCode(int* code) {
    if (!process_.started()) {
        if (code) *code = -1;
        return false;
    }
    if (process_.Running()) return true;
    if (code) *code = process_.ExitCode();
    return false;
}

int64_t CChildProcess::GetMemoryUsage() {
    return process_.Running() ? ProcessResidentBytes(process_.pid()) : 0;
}

bool CChildProcess::SuspendResume(bool resume) { return process_.Signal(resume ? SIGCONT : SIGSTOP); }

bool CChildProcess::SetPriority(uint32_t priorityClass) {
    int nice = NiceOfPriorityClass(priorityClass);
    // The unknown-class mark is caught here so that it never reaches the system as a nice value.
    if (nice == INT_MIN || !process_.Running()) return false;
    return SetProcessNice(process_.pid(), nice) == 0;
}

bool CChildProcess::SetAffinity(uint32_t mask) {
    if (mask == 0 || !process_.Running()) return false;
    return SetProcessAffinity(process_.pid(), mask) == 0;
}

// Closing this end is how a child that reads its input to the end learns that no more is coming.
void CChildProcess::CloseStdin() { CloseFd(stdin_); }
void CChildProcess::CloseStdout() { CloseFd(stdout_); }
void CChildProcess::CloseStderr() { CloseFd(stderr_); }

// Resets all that belongs to one child, so the next start does not inherit its saved text, its
// ended mark or its killed mark. Flags and output buffer are left alone.
void CChildProcess::EndChild() {
    CloseStdin();
    CloseStdout();
    CloseStderr();
    process_.Release();
    stderrEnded_ = false;
    killed_ = false;
    pending_.clear();
    stderrTail_.clear();
}

void CChildProcess::Close() {
    EndChild();
    SetBufferSize(0);
}

bool RunAndWait(const char* commandLine, const char* folder, uint32_t flags, int* exitCode, int timeoutMs) {
    SubprocessSpec spec;
    spec.argv = CommandLineToArgv(commandLine ? commandLine : "");
    spec.workingFolder = folder;
    if (flags & NoStdHandles) spec.stdio[0] = spec.stdio[1] = spec.stdio[2] = kNullStream;
    Subprocess child;
    if (child.Start(spec) != 0) return false;
    bool ended = child.Wait(timeoutMs) == 1;
    // The second wait lets the killed child be reaped before its exit code is read below. The
    // result still reports the timeout, as ended was settled before the kill.
    if (!ended && child.Signal(SIGKILL)) child.Wait(kKillReapMs);
    if (exitCode) *exitCode = child.ExitCode();
    return ended;
}

bool CreatePipePair(int* readFd, int* writeFd) {
    PipeFds fds;
    // On failure neither output parameter is written.
    if (OpenPipe(fds, true) != 0) return false;
    *readFd = fds.read;
    *writeFd = fds.write;
    return true;
}

// The pointers lead into text, so they last only as long as it does. The text "a b"c d gives the
// tokens "a b"c and d, then the null; a null or blank text gives the null alone.
std::vector<char*> SplitCommandLine(char* text) {
    std::vector<char*> tokens;
    char* p = text;
    while (p && *p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        tokens.push_back(p);
        if (*p == '"') {
            // Starts one past the opening quote, or it would find that same quote again. Without a
            // closing quote the token takes the rest of the text.
            char* close = std::strchr(p + 1, '"');
            p = close ? close + 1 : p + std::strlen(p);
        }
        while (*p && *p != ' ' && *p != '\t') ++p;
        // Steps on only if a blank was cut; at the end of the text p must stay on the NUL for the
        // loop to stop.
        if (*p) *p++ = '\0';
    }
    tokens.push_back(nullptr);
    return tokens;
}

std::string GetExecutableOfCommandLine(const char* commandLine) {
    std::vector<std::string> argv = CommandLineToArgv(commandLine ? commandLine : "");
    return argv.empty() ? std::string() : argv[0];
}
