/*
 * Runs real child processes through CChildProcess and RunAndWait and checks what a caller can
 * observe: bytes, return values, exit codes and the state of the processes. The usual path is to
 * construct with flags that choose the pipes, start with Run or Spawn, move data, then Wait and
 * ask for the exit code. The children are cat or the helper program, whose steps are spelled out
 * in each command line. The functions at the top look at a child from outside, through /proc or a
 * raw descriptor, so that results do not rest on the class's own word. Time limits turn a hang
 * into a failed check.
 */
#include "core/tools/child_process.h"

#include "platform/command_line.h"
#include "platform/start_lock.h"
#include "tests/core/tools/child_helper_command.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Everything a descriptor delivers until its end, or what came within the
// bound when the end does not come (ended says which).
std::string ReadToEnd(int fd, bool& ended, int boundMs = 5000) {
    std::string text;
    ended = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < until) {
        // Waiting in slices of 50 ms lets the loop look at its deadline again. A closed write end
        // also wakes poll although POLLIN alone was asked for; the read then gives 0, and that
        // marks the end.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Copies the stream until its end, since files under /proc report no useful size. When the process
// has gone, the open fails and the result is an empty string.
std::string ProcFile(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Picks the state letter out of a line such as "42 (a) b) T 1". The program name in parentheses
// may itself hold blanks and parentheses, so the search is for the last one, and the letter stands
// two places after it. A process that has gone gives '?'.
char ProcessState(pid_t pid) {
    std::string stat = ProcFile(pid, "stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Lists the thread ids at this moment, the main thread's included, whose id equals the pid. The
// list is empty once the process has gone.
std::vector<pid_t> ThreadsOf(pid_t pid) {
    std::vector<pid_t> tids;
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') tids.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
        closedir(dir);
    }
    return tids;
}

// Polls a condition for up to two seconds; the states of other processes change on their own time.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The last sleep may have been just long enough, so the condition gets one more look before
    // the answer is no.
    return condition();
}

// Fills a buffer so that lost, repeated or swapped blocks show. The first term alone repeats after
// 256 bytes, and a shift by a whole page would go unseen; the second adds one for each 4099 bytes.
// Offset 0 holds 0, for example, while offset 8192 holds 1.
std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return data;
}

// The 8 MiB are far more than the pipes hold, so writing and reading must overlap. If one thread
// wrote everything first, cat would block on its full output, stop reading its input, and the
// write would never finish.
TEST(ChildProcess, SeveralMegabytesThroughCatBothWays) {
    const std::string data = Pattern(8 << 20);
    for (bool useRun : {false, true}) {
        CChildProcess cat(PipeStdin | PipeStdout);
        ASSERT_TRUE(useRun ? cat.Run("cat") : cat.Spawn("/bin/cat"));
        // Run adds Win32Handles to the flags by itself, and Spawn leaves it clear.
        EXPECT_EQ(useRun ? Win32Handles : 0u, cat.GetFlags() & Win32Handles);
        // One thread writes while this one reads, as the encode and decode threads do.
        std::thread writer([&] {
            // The 8388608 bytes go out as two chunks of 3110400 and a last one of 2167808. Write
            // is expected to take a whole chunk, however often the pipe fills up.
            for (size_t done = 0; done < data.size(); done += 3110400) {
                int chunk = static_cast<int>(std::min<size_t>(3110400, data.size() - done));
                EXPECT_EQ(chunk, cat.Write(data.data() + done, chunk));
            }
            // cat ends when its input ends. Without this close, the read for the end of the stream
            // and the wait below would find it still running.
            cat.CloseStdin();
        });
        std::string back(data.size(), '\0');
        EXPECT_EQ(static_cast<int>(back.size()), cat.ReadExact(back.data(), static_cast<int>(back.size())));
        writer.join();
        EXPECT_TRUE(back == data) << "the bytes came back changed";
        char extra;
        EXPECT_EQ(-1, cat.Read(&extra, 1)) << "the end of the stream reads as -1";
        EXPECT_EQ(1, cat.Wait(5000));
        int code = -5;
        // The return value says whether the child is still running, not whether the call worked.
        // The code starts at -5, which no child can exit with, so a value left untouched would
        // show.
        EXPECT_FALSE(cat.GetExitCode(&code));
        EXPECT_EQ(0, code);
    }
}

TEST(ChildProcess, ConsoleCaptureAndExitCodes) {
    CChildProcess console(GrowableOutput | PipeStdout | StderrToStdout);
    ASSERT_TRUE(console.Run(HelperCommand("print out: eprint err. exit 3").c_str()));
    // "out:" and "err." are four bytes each. Their order is certain because one process writes
    // them one after the other into the same pipe.
    EXPECT_EQ(8, console.ReadAll(5000));
    EXPECT_STREQ("out:err.", console.GetOutput()) << "both streams in one pipe";
    int code = 0;
    ASSERT_EQ(1, console.Wait(5000));
    EXPECT_FALSE(console.GetExitCode(&code));
    EXPECT_EQ(3, code);

    // A child ended by a signal reports 128 plus the signal number, so 15 gives 143 and 6 gives
    // 134.
    struct Case {
        const char* steps;
        int code;
    } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"raise 15", 128 + 15}, {"raise 6", 128 + 6}};
    for (const Case& c : cases) {
        int exitCode = -5;
        // RunAndWait returns true when the child ended within the time, whatever its code; success
        // has to be read from the code.
        EXPECT_TRUE(RunAndWait(HelperCommand(c.steps).c_str(), nullptr, NoStdHandles, &exitCode, 5000)) << c.steps;
        EXPECT_EQ(c.code, exitCode) << c.steps << ": a signal never reads as success";
    }
}

TEST(ChildProcess, HungChildTimesOutAndIsKilled) {
    CChildProcess hung(PipeStdout | GrowableOutput);
    ASSERT_TRUE(hung.Run(HelperCommand("print partial hang").c_str()));
    EXPECT_EQ(7, hung.ReadAll(300)) << "the read gives up at its time-out";
    EXPECT_STREQ("partial", hung.GetOutput());
    // Wait gives 1 for a child that has ended, 0 when the time runs out, and -1 for a negative
    // time or when there is no child.
    EXPECT_EQ(0, hung.Wait(100));
    EXPECT_EQ(-1, hung.Wait(-1)) << "no unbounded wait";
    int code = 12345;
    EXPECT_TRUE(hung.GetExitCode(&code));
    EXPECT_EQ(12345, code) << "a running child leaves the code alone";
    EXPECT_GT(hung.GetMemoryUsage(), 0);
    EXPECT_TRUE(hung.Kill());
    EXPECT_FALSE(hung.GetExitCode(&code));
    EXPECT_EQ(128 + 9, code) << "a killed child does not read as exit code 0";
    EXPECT_EQ(1, hung.Wait(0));
    EXPECT_FALSE(hung.Kill()) << "nothing left to kill";
    EXPECT_EQ(0, hung.GetMemoryUsage());

    // On a time-out RunAndWait kills the child itself before it returns false, which is why the
    // code is 137, that is 128 + 9.
    int exitCode = 0;
    EXPECT_FALSE(RunAndWait(HelperCommand("hang").c_str(), nullptr, NoStdHandles, &exitCode, 200));
    EXPECT_EQ(128 + 9, exitCode);

    CChildProcess none(0);
    EXPECT_EQ(-1, none.Wait(10));
    EXPECT_FALSE(none.GetExitCode(&exitCode));
    EXPECT_EQ(-1, exitCode) << "no child is no success either";
}

// A tool lives as long as the program that started it, however that program
// ends, and no longer: not cut short when the thread that started it ends,
// and not left running when the program is killed or quits without clean-up.
TEST(ChildProcess, ToolDiesWithTheProgramNotWithItsThread) {
    for (const char* end : {"killed", "quits"}) {
        SCOPED_TRACE(end);
        const bool killed = end[0] == 'k';
        CChildProcess program(PipeStdout);
        // Both runs print the tool's pid first. The killed one then hangs until the Kill below;
        // the other stays 300 ms, which leaves time to see the tool alive, and then leaves through
        // _exit.
        ASSERT_TRUE(program.Run(HelperCommand(std::string("tool ") + (killed ? "hang" : "sleep 300 quit")).c_str()));
        // The zeroed array and the read of one byte less than its size keep the text terminated
        // for atol, which stops at the line break after the pid.
        char line[32] = {};
        ASSERT_GT(program.ReadWithin(line, sizeof line - 1, 10000), 0);
        const pid_t tool = static_cast<pid_t>(std::atol(line));
        ASSERT_GT(tool, 0);
        EXPECT_FALSE(ProcessGone(tool)) << "the thread that started it has ended; the tool runs on";
        if (killed) program.Kill();
        EXPECT_EQ(1, program.Wait(10000));
        bool gone = false;
        // The tool's death follows the program's and is not finished when Wait returns, so it gets
        // up to 100 looks, 50 ms apart.
        for (int i = 0; i < 100 && !(gone = ProcessGone(tool)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(gone) << "tool " << tool << " outlived the program";
        // A failed check must not leave a hanging process behind on the machine.
        if (!gone) kill(tool, SIGKILL);
    }
}

// A start check on a data pipe: bytes waiting there end the wait at once and
// stay for the reader; without them only the exit or the time ends it.
TEST(ChildProcess, WaitForOutputEndsOnWaitingBytesOrTheExit) {
    // The expected results are 2 for bytes waiting, 1 for the exit and 0 for the time running out.
    const struct {
        const char* steps;
        int wait;  // what WaitForOutput gives
    } cases[] = {{"print frame hang", 2}, {"exit 3", 1}, {"hang", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        CChildProcess child(PipeStdout | GrowableOutput);
        ASSERT_TRUE(child.Run(HelperCommand(c.steps).c_str()));
        // The case meant to time out gets 100 ms to keep the test short. For the others 20 seconds
        // is just a ceiling, since the bytes or the exit end the wait earlier.
        EXPECT_EQ(c.wait, child.WaitForOutput(c.wait == 0 ? 100 : 20000, {child.GetStdoutFd()}));
        if (c.wait == 2) {
            char text[5] = {};
            EXPECT_EQ(5, child.ReadWithin(text, 5, 5000));
            EXPECT_EQ(0, std::memcmp(text, "frame", 5)) << "the bytes are left for the reader";
        }
        child.Kill();
    }
    // A pipe that hangs up empty is no output: the exit ends the wait.
    CChildProcess closing(PipeStdout | GrowableOutput);
    ASSERT_TRUE(closing.Run(HelperCommand("sleep 50 exit 0").c_str()));
    EXPECT_EQ(1, closing.WaitForOutput(20000, {closing.GetStdoutFd()}));
}

TEST(ChildProcess, SuspendResumePriorityAndAffinityReachEveryThread) {
    CChildProcess child(0);
    ASSERT_TRUE(child.Run(HelperCommand("threads 3 hang").c_str()));
    const pid_t pid = child.GetProcessId();
    // The main thread and three more make four. They must all exist before the calls below, or the
    // loops would check fewer threads than intended.
    ASSERT_TRUE(Eventually([&] { return ThreadsOf(pid).size() == 4; }));

    // The argument is true to resume and false to suspend; a suspended process shows the state T.
    EXPECT_TRUE(child.SuspendResume(false));
    EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 'T'; }));
    EXPECT_TRUE(child.SuspendResume(true));
    EXPECT_TRUE(Eventually([&] { return ProcessState(pid) != 'T'; }));

    // The order matters: the nice value rises from 10 to 19, and a process without privileges may
    // raise it but not lower it again. Linux keeps the value per thread, so each thread id is
    // asked.
    for (auto [priorityClass, nice] : {std::pair{BelowNormalPriorityClass, 10}, {IdlePriorityClass, 19}}) {
        EXPECT_TRUE(child.SetPriority(priorityClass));
        for (pid_t tid : ThreadsOf(pid)) EXPECT_EQ(nice, getpriority(PRIO_PROCESS, static_cast<id_t>(tid))) << tid;
    }
    EXPECT_FALSE(child.SetPriority(0x1234)) << "not a priority class";

    // The mask has one bit per processor. Zero names none and is refused; 1 names processor 0
    // alone.
    EXPECT_FALSE(child.SetAffinity(0));
    EXPECT_TRUE(child.SetAffinity(1));
    for (pid_t tid : ThreadsOf(pid)) {
        cpu_set_t set;
        ASSERT_EQ(0, sched_getaffinity(tid, sizeof set, &set));
        EXPECT_EQ(1, CPU_COUNT(&set));
        EXPECT_TRUE(CPU_ISSET(0, &set)) << tid;
    }
}

TEST(ChildProcess, ChildGetsOnlyTheDescriptorsItIsGiven) {
    int readFd = -1, writeFd = -1;
    ASSERT_TRUE(CreatePipePair(&readFd, &writeFd));
    // A descriptor some other code opened without close-on-exec must not leak either.
    int stray = open("/dev/null", O_RDONLY);
    // The number must lie above the three standard streams, or the stray descriptor could not be
    // told apart from those the child is meant to have.
    ASSERT_GE(stray, 3);
    CChildProcess child(0);
    const std::string fd = std::to_string(writeFd);
    // The child lists its descriptors into the inherited pipe and then writes "done" there. With 3
    // as the read end, 4 as the write end and 5 as the stray, the pipe delivers "0 1 2 4", a line
    // break and "done".
    ASSERT_TRUE(child.Spawn(HelperCommand("fds " + fd + " write " + fd + " done").c_str(), nullptr, nullptr, {writeFd}));
    // While this process holds its own copy of the write end, the reader would not see the end of
    // the pipe.
    close(writeFd);
    bool ended = false;
    EXPECT_EQ("0 1 2 " + fd + "\ndone", ReadToEnd(readFd, ended));
    EXPECT_TRUE(ended) << "the child's end is the only other holder";
    EXPECT_EQ(1, child.Wait(5000));
    close(stray);
    close(readFd);

    EXPECT_FALSE(child.Spawn(HelperCommand("exit 0").c_str(), nullptr, nullptr, {1})) << "0..2 cannot be inherited by number";
    EXPECT_FALSE(child.Spawn(HelperCommand("exit 0").c_str(), nullptr, nullptr, {9999})) << "a closed descriptor";
}

// Each thread has pipes open while the other starts children. A descriptor caught by the wrong
// child shows in two ways: as an extra number in its list, or as a pipe that does not end because
// a stranger still holds it.
TEST(ChildProcess, TwoThreadsStartingAtOnceGetOnlyTheirOwnPipes) {
    auto worker = [](int rounds, std::vector<std::string>* failures) {
        for (int i = 0; i < rounds; ++i) {
            int readFd = -1, writeFd = -1;
            if (!CreatePipePair(&readFd, &writeFd)) return failures->push_back("no pipe");
            const std::string fd = std::to_string(writeFd);
            CChildProcess tool(0);
            // The 20 ms of sleep keep this child alive for a while, so that its life overlaps with
            // the other thread's starts.
            if (!tool.Spawn(HelperCommand("fds " + fd + " sleep 20").c_str(), nullptr, nullptr, {writeFd}))
                return failures->push_back("no start");
            close(writeFd);
            // And a piped child whose input must end when this thread closes it.
            CChildProcess cat(PipeStdin | PipeStdout | GrowableOutput);
            if (!cat.Spawn("cat")) return failures->push_back("no cat");
            cat.Write("x", 1);
            cat.CloseStdin();
            bool ended = false;
            std::string fds = ReadToEnd(readFd, ended);
            close(readFd);
            if (fds != "0 1 2 " + fd + "\n") return failures->push_back("child saw: " + fds);
            if (!ended) return failures->push_back("no end of the descriptor pipe");
            if (cat.ReadAll(5000) != 1 || cat.Wait(5000) != 1) return failures->push_back("cat never saw its input end");
        }
    };
    std::vector<std::string> first, second;
    std::thread a(worker, 25, &first), b(worker, 25, &second);
    a.join();
    b.join();
    // GoogleTest evaluates the streamed message when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(first.empty()) << first.front();
    EXPECT_TRUE(second.empty()) << second.front();
}

// Device and inode together identify an open file. The number of a descriptor stays the same when
// another file is put in its place, so comparing numbers would not reveal the change.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};
FileId IdOf(int fd) {
    // Zeroed, so that a standard stream that is closed gives the same pair before and after, and
    // compares equal.
    struct stat st{};
    fstat(fd, &st);
    return {st.st_dev, st.st_ino};
}

TEST(ChildProcess, FolderEnvironmentAndTheParentsOwnStateStayApart) {
    TempDir dir;
    char before[PATH_MAX];
    ASSERT_TRUE(getcwd(before, sizeof before));
    const FileId streams[3] = {IdOf(0), IdOf(1), IdOf(2)};

    CChildProcess child(PipeStdout | GrowableOutput);
    ASSERT_TRUE(child.Spawn(HelperCommand("cwd").c_str(), dir.path().c_str()));
    child.ReadAll(5000);
    char real[PATH_MAX];
    // getcwd in the child reports the path with links resolved, and the temporary folder may be
    // reached through a link, so the expected path is resolved too.
    ASSERT_TRUE(realpath(dir.path().c_str(), real));
    EXPECT_STREQ(real, child.GetOutput());
    char after[PATH_MAX];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
    for (int fd = 0; fd < 3; ++fd) EXPECT_TRUE(streams[fd] == IdOf(fd)) << "descriptor " << fd;

    char variable[] = "VELQ_PROBE=yes";
    char* environment[] = {variable, nullptr};
    // The same object starts a second child, and its output must replace the folder text of the
    // first. HOME is absent from the given array, so "(unset)" shows that nothing of this
    // process's environment was mixed in.
    ASSERT_TRUE(child.Spawn(HelperCommand("env VELQ_PROBE env HOME").c_str(), nullptr, environment));
    child.ReadAll(5000);
    EXPECT_STREQ("yes(unset)", child.GetOutput()) << "exactly the given environment";

    // A program that cannot be started makes the start itself fail, rather than yielding a child
    // that ends with an error code. The id of the earlier child must not linger after that.
    EXPECT_FALSE(child.Spawn("/nonexistent/tool -x"));
    EXPECT_FALSE(child.Run("velq-no-such-tool"));
    EXPECT_FALSE(child.Run(""));
    EXPECT_LE(child.GetProcessId(), 0);
    EXPECT_FALSE(RunAndWait("velq-no-such-tool", nullptr, 0, nullptr, 1000));
}

TEST(ChildProcess, OutputBufferLimits) {
    // The child writes 10000 bytes in each case. A fixed buffer of 4096 yields 4095, as one byte
    // goes to the terminator; a fixed buffer of 0 yields -1; a growable one starts at 0 and takes
    // the whole text.
    struct Case {
        uint32_t flags;
        int bufferSize;
        int expected;
    } cases[] = {{PipeStdout, 4096, 4095}, {PipeStdout, 0, -1}, {PipeStdout | GrowableOutput, 0, 10000}};
    for (const Case& c : cases) {
        CChildProcess child(c.flags);
        // Sized before the start, as the audio encoders do: the start keeps it.
        child.SetBufferSize(c.bufferSize);
        ASSERT_TRUE(child.Run(HelperCommand("stdout 10000").c_str()));
        EXPECT_EQ(c.expected, child.ReadAll(5000)) << c.bufferSize;
        if (c.expected > 0) {
            EXPECT_EQ(static_cast<size_t>(c.expected), std::strlen(child.GetOutput()));
        }
    }
}

TEST(ChildProcess, FailuresReadAsFailuresNotAsTryAgain) {
    CChildProcess child(PipeStdin | PipeStdout);
    // The child hangs so that it is still alive when the reads fail: the cause is the descriptor,
    // not the child's exit.
    ASSERT_TRUE(child.Run(HelperCommand("hang").c_str()));
    char buffer[16];
    // Closed behind the object's back: a bad descriptor is a failure, not "nothing yet".
    close(child.GetStdoutFd());
    EXPECT_EQ(-1, child.Read(buffer, sizeof buffer));
    EXPECT_EQ(-1, child.ReadExact(buffer, sizeof buffer));
    child.Kill();
    // SIGPIPE is ignored: writing to a child that has gone fails instead of ending the program.
    std::string block(1 << 20, 'x');
    EXPECT_EQ(-1, child.Write(block.data(), static_cast<int>(block.size())));
    child.CloseStdin();
    // Once the input is closed, even a write of no bytes fails instead of reporting 0 written.
    EXPECT_EQ(-1, child.Write("text", 0));
    child.CloseStdout();
    EXPECT_EQ(-1, child.Read(buffer, sizeof buffer));
}

TEST(ChildProcess, ConsolePipesAreDrainedWhileWaiting) {
    // Far more console text than a pipe holds: the child ends only if someone reads it.
    CChildProcess stderrOnly(PipeStderr);
    // The helper blocks in its write as soon as the pipe is full. A Wait that did not read would
    // run out its 20 seconds and give 0.
    ASSERT_TRUE(stderrOnly.Run(HelperCommand("stderr 2000000").c_str()));
    EXPECT_EQ(1, stderrOnly.Wait(20000));
    int code = -1;
    stderrOnly.GetExitCode(&code);
    EXPECT_EQ(0, code);

    // The combined pipe's text is kept for the next read.
    CChildProcess combined(PipeStdout | StderrToStdout | GrowableOutput);
    ASSERT_TRUE(combined.Run(HelperCommand("stdout 300000 eprint END").c_str()));
    EXPECT_EQ(1, combined.Wait(20000));
    // The 300000 bytes and the three of "END" come back although Wait had already taken them out
    // of the pipe to let the child finish.
    EXPECT_EQ(300003, combined.ReadAll(5000));
    EXPECT_STREQ("END", combined.GetOutput() + 300000);

    // Reading standard output drains a separate standard error meanwhile.
    CChildProcess both(PipeStdout | PipeStderr | GrowableOutput);
    ASSERT_TRUE(both.Run(HelperCommand("stderr 2000000 print done").c_str()));
    // The count covers standard output alone, the four bytes of "done". The child prints them
    // after its error text, so they come only if that text is read away first.
    EXPECT_EQ(4, both.ReadAll(20000));
    EXPECT_STREQ("done", both.GetOutput());
}

TEST(ChildProcess, ArgumentsArriveExactlyAsQuoted) {
    const std::vector<std::string> args = {"plain", "", "two words", "say \"hi\"", R"(back\slash)", R"(ends\)",
                                           R"(ends with quote\")", "Müller – 東京 ✓.mkv", "a&b|c;$HOME`x`", "*"};
    std::string steps = "args";
    for (const std::string& a : args) steps += " " + QuoteArgument(a);
    CChildProcess child(PipeStdout | GrowableOutput);
    ASSERT_TRUE(child.Spawn(HelperCommand(steps).c_str()));
    int length = child.ReadAll(5000);
    std::vector<std::string> got;
    // Each argument ends with a zero byte, so the walk goes by the returned length and not by the
    // first terminator. "plain" moves it 6 bytes, the empty argument 1 and "two words" 10, which
    // is how an empty argument still counts.
    for (const char* p = child.GetOutput(); p < child.GetOutput() + length; p += std::strlen(p) + 1) got.push_back(p);
    EXPECT_EQ(args, got) << "no shell: no expansion, no splitting";
}

TEST(ChildProcess, TokensAndProgramOfACommandLine) {
    // SplitCommandLine takes a writable array, so the line is not a pointer to a literal. Its
    // tokens keep their quotes, and a null pointer closes the list as in argv, which makes five
    // entries for four tokens.
    char line[] = R"("C:\My Tools\ffmpeg.exe" -i "my file.avi" -)";
    std::vector<char*> tokens = SplitCommandLine(line);
    ASSERT_EQ(5u, tokens.size());
    EXPECT_STREQ(R"("C:\My Tools\ffmpeg.exe")", tokens[0]);
    EXPECT_STREQ("-i", tokens[1]);
    EXPECT_STREQ("\"my file.avi\"", tokens[2]);
    EXPECT_STREQ("-", tokens[3]);
    EXPECT_EQ(nullptr, tokens[4]);

    struct Case {
        const char* line;
        const char* program;
    } cases[] = {
        {R"("/opt/my tools/ffmpeg" -i x)", "/opt/my tools/ffmpeg"},
        {"lame -h in.wav", "lame"},
        {"  x264 --version", "x264"},
        // No shell for batch files either: the program is what the line names.
        {"tagger.bat", "tagger.bat"},
        {R"(mkvmerge -o "a.mkv" run.BAT)", "mkvmerge"},
        {"", ""},
    };
    // Unlike the tokens above, the program name comes without its quotes, and blanks before it are
    // skipped. An empty line gives an empty name.
    for (const Case& c : cases) EXPECT_EQ(c.program, GetExecutableOfCommandLine(c.line)) << c.line;
}

}  // namespace

namespace {

// setenv can free the environment array a child is being handed: the SDL
// window variable set and cleared while tools start made some starts fail
// with EFAULT. Changes through the start lock never meet a start.
TEST(ChildProcess, StartsSucceedWhileAnotherThreadChangesTheEnvironment) {
    std::atomic<bool> done{false};
    std::thread changer([&done] {
        for (int i = 0; !done; ++i) {
            // New names grow the array, which setenv then moves.
            const std::string name = "VELQ_ENV_CHURN_" + std::to_string(i % 64);
            SetEnvironmentValue(name.c_str(), "x");
            // Since 64 is even, a name's number is odd exactly when i is. Names with odd numbers
            // are removed at once and later added again, so the array keeps changing after the
            // first 64 rounds; those with even numbers stay set until the end.
            if (i % 2) UnsetEnvironmentValue(name.c_str());
            std::this_thread::yield();
        }
    });
    int failed = 0;
    for (int i = 0; i < 100; ++i) {
        int exitCode = -5;
        // Failures are counted rather than asserted here: a fatal check would leave the function
        // while the other thread is still joinable, and its destructor would end the whole
        // program.
        if (!RunAndWait(HelperCommand("exit 0").c_str(), nullptr, NoStdHandles, &exitCode, 5000) || exitCode != 0)
            ++failed;
    }
    done = true;
    changer.join();
    // The even names are still set at this point. They are removed after the join, when the other
    // thread can no longer add them back, so that later tests do not inherit them.
    for (int i = 0; i < 64; ++i) UnsetEnvironmentValue(("VELQ_ENV_CHURN_" + std::to_string(i)).c_str());
    EXPECT_EQ(0, failed);
}

}  // namespace
