// A child for the process tests: runs its arguments as a list of steps.
//   print TEXT      TEXT to standard output        eprint TEXT  to standard error
//   stdout N        N bytes to standard output     stderr N  N bytes to standard error
//   echo            standard input to standard output until its end
//   write FD TEXT   TEXT to descriptor FD          fds FD  its open descriptors, blank-separated, to FD
//   cwd             the current folder to stdout   env NAME  the variable's value to stdout
//   sleep MS        spin MS  (busy)                hang  (until killed)
//   threads N       N more threads that sleep      raise SIG  the signal to itself
//   exit N          ends with code N               args ...  every further argument, NUL-ended, to stdout
//   tool            starts a copy of itself that hangs, from a thread that then ends; its pid to stdout
//   quit            ends at once, without the clean-up of an ordinary exit
#include "platform/subprocess.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::exit(90);
        done += static_cast<size_t>(n);
    }
}

std::string OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) std::exit(91);
    std::vector<int> fds;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(dir)) fds.push_back(std::atoi(e->d_name));
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    std::string list;
    for (int fd : fds) list += (list.empty() ? "" : " ") + std::to_string(fd);
    return list + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (step == "print") WriteAll(1, next());
        else if (step == "eprint") WriteAll(2, next());
        else if (step == "stdout") WriteAll(1, std::string(std::stoul(next()), 'o'));
        else if (step == "stderr") WriteAll(2, std::string(std::stoul(next()), 'e'));
        else if (step == "echo") {
            char buffer[65536];
            ssize_t n;
            while ((n = read(0, buffer, sizeof buffer)) > 0) WriteAll(1, std::string(buffer, static_cast<size_t>(n)));
        } else if (step == "write") {
            int fd = std::stoi(next());
            WriteAll(fd, next());
        } else if (step == "fds") WriteAll(std::stoi(next()), OpenDescriptors());
        else if (step == "cwd") {
            char cwd[PATH_MAX];
            WriteAll(1, getcwd(cwd, sizeof cwd) ? cwd : "?");
        } else if (step == "env") {
            const char* v = std::getenv(next().c_str());
            WriteAll(1, v ? v : "(unset)");
        } else if (step == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(next())));
        else if (step == "spin") {
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(next()));
            volatile unsigned long x = 0;
            while (std::chrono::steady_clock::now() < end) x = x + 1;
        } else if (step == "hang") {
            while (true) pause();
        } else if (step == "threads") {
            for (int n = std::stoi(next()); n > 0; --n)
                std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
        } else if (step == "raise") raise(std::stoi(next()));
        else if (step == "exit") return std::stoi(next());
        else if (step == "tool") {
            // Never destroyed: its destructor would end the tool, and only the death of this program is to.
            auto* tool = new Subprocess;
            std::thread([tool] {
                SubprocessSpec spec;
                spec.argv = {"/proc/self/exe", "hang"};
                if (tool->Start(spec) != 0) std::exit(92);
            }).join();
            WriteAll(1, std::to_string(tool->pid()) + "\n");
        } else if (step == "quit") _exit(0);
        else if (step == "args") {
            std::string all;
            while (i + 1 < argc) all += std::string(argv[++i]) + '\0';
            WriteAll(1, all);
        } else return 99;
    }
    return 0;
}
