// Starting a program as a child process with its whole descriptor table
// declared: its three standard streams and the descriptors it inherits under
// their own numbers. Nothing else of the parent reaches the child, whatever
// close-on-exec state other code leaves on its descriptors. Never through a
// shell. Every child is killed (SIGKILL) when the program ends, however it
// ends, unless its start says otherwise.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

// What a child's standard stream is, besides a descriptor of the parent.
constexpr int kParentStream = -1;  // the parent's own stream of the same number
constexpr int kNullStream = -2;    // /dev/null

struct SubprocessSpec {
    // argv[0] names the program: a path, or a name searched on PATH.
    std::vector<std::string> argv;
    const char* workingFolder = nullptr;  // null: the parent's current folder
    char* const* environment = nullptr;   // null: the parent's environment
    int stdio[3] = {kParentStream, kParentStream, kParentStream};
    std::vector<int> inherited;           // each 3 or above
    // False for a program meant to run on after us (a desktop opener).
    bool diesWithParent = true;
};

// Where a child's standard output and error go when its spec leaves them the
// parent's own: -1 (at start) keeps them the parent's; a descriptor sends them
// there instead, so that the tools' console output stays off the program's
// terminal. The descriptor must stay open for as long as children start.
void SetToolConsole(int fd);
int ToolConsole();

// One started child: its id, a descriptor to wait on, and its status once reaped.
class Subprocess {
public:
    Subprocess() = default;
    ~Subprocess() { Release(); }
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // 0 when the child runs its program, else -errno (no child is left behind).
    int Start(const SubprocessSpec& spec);
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // 1 the child has ended, 0 the time ran out, -1 no child or a negative time.
    int Wait(int milliseconds);
    // True while the child runs; reaps it once it has ended.
    bool Running();
    // Of an ended child: its exit code, or 128 + the signal that ended it;
    // -1 while it runs or when its status was lost.
    int ExitCode();
    // Readable once the child has ended; -1 when the system offers no such descriptor.
    int exitFd() const { return pidfd_; }
    // Signals a child that has not been reaped; false otherwise.
    bool Signal(int signal);
    // Ends a child that still runs, reaps it within a bound, and forgets it.
    void Release();

private:
    bool ReapLocked();

    std::mutex mutex_;  // reaping and signalling may come from different threads
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
};

