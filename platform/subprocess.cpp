#include "platform/subprocess.h"

#include "platform/monotonic_clock.h"
#include "platform/pipe.h"
#include "platform/start_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// The pidfd calls go through syscall(2): <sys/pidfd.h> of some glibc 2.36
// point releases declares them without C linkage, so C++ code cannot link.
int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }

bool SendPidFdSignal(int pidfd, int signal) {
    return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u) == 0;
}

// How long Release waits for a killed child to be reaped.
constexpr int kReleaseBoundMs = 2000;

bool IsExecutableFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ResolveProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) {
        if (name[0] == '/') return name;
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return "";
        return std::string(cwd) + "/" + name;
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;  // an empty entry would mean the current folder
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return "";
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::atomic<int> g_toolConsole{kParentStream};

// What the forked child needs, prepared before the fork: after it only
// async-signal-safe calls are allowed.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* environment;
    const char* folder;
    int stdio[3];  // descriptor to dup2 onto 0..2, or -1 to keep the parent's
    const int* inherited;
    size_t inheritedCount;
    int errorFd;
    int highestFd;  // for systems without close_range
    bool diesWithParent;
    pid_t parent;
};

[[noreturn]] void Fail(int errorFd) {
    int error = errno;
    (void)!write(errorFd, &error, sizeof error);
    _exit(127);
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    struct sigaction deflt{};
    deflt.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &deflt, nullptr);  // the parent ignores it; tools expect the default
    if (plan.diesWithParent) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) Fail(plan.errorFd);
        // A parent that ended before the prctl can send no signal any more.
        if (getppid() != plan.parent) _exit(127);
    }

    if (plan.folder && chdir(plan.folder) != 0) Fail(plan.errorFd);
    for (int k = 0; k < 3; ++k) {
        if (plan.stdio[k] >= 0) {
            if (dup2(plan.stdio[k], k) < 0) Fail(plan.errorFd);
        } else {
            fcntl(k, F_SETFD, 0);  // the parent's own stream, when it has one
        }
    }
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd <= plan.highestFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    for (size_t i = 0; i < plan.inheritedCount; ++i)
        if (fcntl(plan.inherited[i], F_SETFD, 0) != 0) Fail(plan.errorFd);
    execve(plan.program, plan.argv, plan.environment);
    Fail(plan.errorFd);
}

int HighestFd() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536)
        return 65535;
    return static_cast<int>(limit.rlim_cur) - 1;
}

// Forks on one thread that lives as long as the program. The kernel sends
// the parent-death signal when the *thread* that forked a child ends, and
// the queue workers, job threads and request threads that start tools come
// and go, and nothing keeps a tool from being needed after the thread that
// started it. Forking here ties every child's life to the program's: the
// signal comes when the process ends, and only then. (A process group per
// task was the other way; it would put tools that read the terminal into
// the background, where the terminal stops them.)
class ForkThread {
public:
    static ForkThread& Instance() {
        // Never destroyed: it serves until the program ends.
        static ForkThread* thread = new ForkThread;
        return *thread;
    }

    // The child's id, or -1 with errno.
    pid_t Fork(const ChildPlan& plan) {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [this] { return request_ == nullptr; });
        request_ = &plan;
        done_ = false;
        turn_.notify_all();
        turn_.wait(lock, [this] { return done_; });
        const pid_t pid = pid_;
        const int error = error_;
        request_ = nullptr;
        turn_.notify_all();
        errno = error;
        return pid;
    }

private:
    ForkThread() { std::thread([this] { Serve(); }).detach(); }

    void Serve() {
        // Signals meant for the program's own handlers or sigwait never land here.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        // Children start at the program's own priority, not at that of the thread that made this one.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())));
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            turn_.wait(lock, [this] { return request_ != nullptr && !done_; });
            pid_ = fork();
            if (pid_ == 0) RunChild(*request_);
            error_ = pid_ < 0 ? errno : 0;
            done_ = true;
            turn_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable turn_;
    const ChildPlan* request_ = nullptr;
    bool done_ = false;
    pid_t pid_ = -1;
    int error_ = 0;
};

}  // namespace

void SetToolConsole(int fd) { g_toolConsole = fd; }
int ToolConsole() { return g_toolConsole; }

int Subprocess::Start(const SubprocessSpec& spec) {
    Release();
    if (spec.argv.empty()) return -EINVAL;
    std::string program = ResolveProgram(spec.argv[0]);
    if (program.empty()) return -ENOENT;
    for (int fd : spec.inherited)
        if (fd < 3 || fcntl(fd, F_GETFD) < 0) return -EBADF;

    std::vector<char*> argv;
    for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Sources numbered 0..2 would be overwritten by the dup2 of an earlier
    // stream, so every source gets a number of its own above them.
    int temporary[3] = {-1, -1, -1};
    // The process's own environment is taken under the start lock, at the fork.
    ChildPlan plan{program.c_str(), argv.data(), spec.environment,
                   spec.workingFolder, {-1, -1, -1}, spec.inherited.data(), spec.inherited.size(), -1, HighestFd(),
                   spec.diesWithParent, getpid()};
    int error = 0;
    for (int k = 0; k < 3 && !error; ++k) {
        int source = spec.stdio[k];
        // Unset, the tool console is kParentStream itself.
        if (source == kParentStream && k > 0) source = g_toolConsole;
        if (source == kParentStream) continue;
        if (source == kNullStream) temporary[k] = MoveAboveStdio(open("/dev/null", O_RDWR | O_CLOEXEC));
        else if (source < 3) temporary[k] = fcntl(source, F_DUPFD_CLOEXEC, 3);
        else if (fcntl(source, F_GETFD) < 0) error = EBADF;
        if (error) break;
        plan.stdio[k] = source >= 3 ? source : temporary[k];
        if (plan.stdio[k] < 0) error = errno;
    }
    PipeFds report;
    if (!error) error = -OpenPipe(report, false);
    pid_t pid = -1;
    if (!error) {
        plan.errorFd = report.write;
        std::lock_guard<std::mutex> lock(ProcessStartLock());
        if (!plan.environment) plan.environment = environ;
        pid = ForkThread::Instance().Fork(plan);
        if (pid < 0) error = errno;
    }
    CloseFd(report.write);
    for (int& fd : temporary) CloseFd(fd);
    if (!error) {
        int childError = 0;
        // The report pipe ends without a word once the program has replaced the child.
        if (ReadFd(report.read, &childError, sizeof childError) == sizeof childError) {
            error = childError ? childError : ENOEXEC;
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
        }
    }
    CloseFd(report.read);
    if (error) return -error;

    std::lock_guard<std::mutex> lock(mutex_);
    pid_ = pid;
    pidfd_ = MoveAboveStdio(OpenPidFd(pid));
    ended_ = false;
    exitCode_ = -1;
    return 0;
}

bool Subprocess::ReapLocked() {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    pid_t r;
    do r = waitpid(pid_, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    ended_ = true;
    // ECHILD: someone else reaped it (SIGCHLD ignored); its status is lost.
    exitCode_ = r == pid_ ? ExitCodeOf(status) : -1;
    return false;
}

bool Subprocess::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReapLocked();
}

int Subprocess::ExitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    ReapLocked();
    return ended_ ? exitCode_ : -1;
}

int Subprocess::Wait(int milliseconds) {
    if (milliseconds < 0 || !started()) return -1;
    const int64_t deadline = NowMs() + milliseconds;
    while (Running()) {
        int64_t left = deadline - NowMs();
        if (left <= 0) return 0;
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
        }
    }
    return 1;
}

bool Subprocess::Signal(int signal) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unreaped child keeps its id, so the signal cannot reach a stranger.
    if (pid_ <= 0 || ended_) return false;
    if (pidfd_ >= 0) return SendPidFdSignal(pidfd_, signal);
    return kill(pid_, signal) == 0;
}

void Subprocess::Release() {
    if (!started()) return;
    if (Running() && Signal(SIGKILL)) Wait(kReleaseBoundMs);
    std::lock_guard<std::mutex> lock(mutex_);
    CloseFd(pidfd_);
    pid_ = -1;
    ended_ = false;
    exitCode_ = -1;
}
