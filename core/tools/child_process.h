// One running outside program and the parent's ends of up to three pipes on
// its standard streams. Command lines are Windows-style texts, split into
// argv by CommandLineToArgv (platform/command_line.h) and started without a
// shell. A descriptor that a command line names (FFmpeg's "pipe:N",
// "/dev/fd/N") reaches the child only when the start lists it in inherit;
// every other descriptor of the program stays out of it, so a second worker
// starting a tool at the same moment never holds this child's pipes open.
#pragma once

#include "platform/subprocess.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum ChildProcessFlags : uint32_t {
    GrowableOutput = 0x1,   // ReadAll may create and grow the output buffer
    ShowWindow = 0x2,       // Run: the child keeps the program's own streams, no pipes
    PipeStdin = 0x1000,
    PipeStdout = 0x2000,
    PipeStderr = 0x4000,
    StderrToStdout = 0x8000,  // with PipeStdout (and without PipeStderr): one pipe for both
    NoStdHandles = 0x10000,   // Run, RunAndWait: standard streams on /dev/null, no pipes
    Win32Handles = 0x20000,   // state: set by Run, cleared by Spawn (both use descriptors here)
};

// The priority classes SetPriority takes, by their Windows values.
enum PriorityClass : uint32_t {
    IdlePriorityClass = 0x40,
    BelowNormalPriorityClass = 0x4000,
    NormalPriorityClass = 0x20,
    AboveNormalPriorityClass = 0x8000,
    HighPriorityClass = 0x80,
    RealtimePriorityClass = 0x100,
};

class CChildProcess {
public:
    explicit CChildProcess(uint32_t flags);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // For tools told descriptor numbers on their command line. Standard
    // streams without a pipe are the program's own. environment: null-ended
    // "NAME=value" texts, or null for the program's environment.
    bool Spawn(const char* commandLine, const char* folder = nullptr, char* const* environment = nullptr,
               const std::vector<int>& inherit = {});
    // For tools read through their console or handed pipe paths. When any
    // pipe is asked for, a standard input or output without one is /dev/null
    // and standard error without one is the program's own.
    bool Run(const char* commandLine, const char* folder = nullptr, const std::vector<int>& inherit = {});

    // Waits for output: the bytes read, or -1 at the end of the stream, on
    // any failure (a closed descriptor included) and without a pipe.
    int Read(void* buffer, int count);
    // Reads until count bytes, the end or a failure: what was read, or -1 for nothing.
    int ReadExact(void* buffer, int count);
    // Read with a bound: the bytes read, 0 when timeoutMs passed without
    // output, -1 at the end of the stream, on failure and without a pipe.
    int ReadWithin(void* buffer, int count, int timeoutMs);
    // The same from the standard-error pipe, for a console there alone; what
    // it reads joins the tail GetStderrTail returns.
    int ReadStderrWithin(void* buffer, int count, int timeoutMs);
    // Reads the output into the output buffer until the stream ends, the
    // buffer is full (without GrowableOutput) or timeoutMs passes (negative:
    // no limit); NUL-terminated, returns its length. -1 without a buffer
    // unless GrowableOutput is set.
    int ReadAll(int timeoutMs = -1);
    const char* GetOutput() const { return output_ ? output_.get() : ""; }
    int GetBufferSize() const { return outputSize_; }
    // Replaces the output buffer by an empty one of that size (none for 0 or less).
    void SetBufferSize(int size);
    // Writes everything to the child's standard input: count, or -1 (no pipe,
    // or the child has gone). A count of 0 writes the NUL-terminated text.
    int Write(const void* data, int count);

    // 1 the child has ended, 0 the time ran out, -1 no child or a negative
    // time. While waiting, console pipes nobody else is reading are drained:
    // standard error text is dropped, a pipe that carries both streams is
    // kept for the next read.
    int Wait(int milliseconds);
    // Wait that also ends, with 2, as soon as one of outputs (read ends of
    // pipes the child writes, left unread) holds bytes.
    int WaitForOutput(int milliseconds, std::vector<int> outputs);
    // Ends the child (SIGKILL): true when it was still running. Its exit code then reads 128 + 9.
    bool Kill();
    // Whether Kill ended this child: its exit code then tells nothing of the tool's own outcome.
    bool WasKilled() const { return killed_; }
    // True while the child runs (code untouched); false once it has ended
    // (code = its exit code, or 128 + the signal that ended it) or without a child (code = -1).
    bool GetExitCode(int* code);
    int64_t GetMemoryUsage();
    // SIGSTOP / SIGCONT to the whole child: true when it could be signalled.
    bool SuspendResume(bool resume);
    // A PriorityClass as a nice value for every thread of the child (idle 19,
    // below normal 10, normal 0, above normal -5, high -10, realtime -20).
    bool SetPriority(uint32_t priorityClass);
    // The processors of the mask for every thread of the child; false for 0 without any call.
    bool SetAffinity(uint32_t mask);

    // Takes what the child has written to its standard-error pipe so far,
    // without waiting; nothing while a reader holds the pipes.
    void DrainConsole();
    // The last few kilobytes the child wrote to its standard-error pipe
    // (drained by the reads, the waits and DrainConsole).
    std::string GetStderrTail();

    void CloseStdin();
    void CloseStdout();
    void CloseStderr();
    // Closes the pipes, ends a child that still runs, frees the output buffer.
    void Close();

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    pid_t GetProcessId() const { return process_.pid(); }
    int GetStdinFd() const { return stdin_; }
    int GetStdoutFd() const { return stdout_; }
    int GetStderrFd() const { return stderr_; }

private:
    bool Start(const char* commandLine, const char* folder, char* const* environment,
               const std::vector<int>& inherit, bool run);
    void EndChild();
    bool StdoutCarriesStderr() const;
    int ReadSome(void* buffer, int count, int64_t deadline);
    void DrainStderr();
    void KeepStderrText(const char* text, size_t length);
    void KeepConsoleText(const char* text, size_t length);

    uint32_t flags_;
    std::unique_ptr<char[]> output_;
    int outputSize_ = 0;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    bool stderrEnded_ = false;
    std::atomic<bool> killed_{false};  // set by the thread that kills, read by the one that waits
    Subprocess process_;
    std::mutex readMutex_;  // taken by the reads; Wait drains only when it gets it
    std::string pending_;   // console text Wait took from the standard-output pipe
    std::string stderrTail_;
};

// Runs a command with no pipes and waits for it, at most timeoutMs. True
// when it ran to its end; false when it could not start, or when the time
// ran out (the child is killed and its exit code reads 128 + 9). Of the
// flags only NoStdHandles counts.
bool RunAndWait(const char* commandLine, const char* folder, uint32_t flags, int* exitCode, int timeoutMs);

// A pipe for descriptor numbers handed to a child on its command line, with
// the largest buffer the system allows. Both ends are close-on-exec: name the
// child's end in the start's inherit list, and close it here after the start.
bool CreatePipePair(int* readFd, int* writeFd);

// The blank-separated tokens of a command line, cut in place; a token that
// starts with a double quote runs to the closing quote and on to the next
// blank, its quotes kept. Ends with a null pointer.
std::vector<char*> SplitCommandLine(char* text);
// The program a command line starts (its first argument by CommandLineToArgv).
std::string GetExecutableOfCommandLine(const char* commandLine);
