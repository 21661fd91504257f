// The media tool base: format lists, descriptors, the child's process object
// (suspend, priority, affinity, CPU reading) and version texts read from a
// real child with a time limit.
#include "core/tools/encoder.h"

#include "core/host/engine_host.h"
#include "kzcommon/value_utils.h"
#include "tests/core/tools/child_helper_command.h"
#include "tests/core/tool_prefs_fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The smallest concrete tool: a name and a format list, with everything else left to the base
// class. Only the pointer to the list is kept, so the text must outlive the tool.
class TestTool : public CEncoder {
public:
    explicit TestTool(const char* formats = nullptr) : formats_(formats) {}
    const char* GetName() override { return "Test tool"; }
    const char* GetFormats() override { return formats_; }

private:
    const char* formats_;
};

// The state letter of /proc/<pid>/stat: 'S' sleeping, 'T' stopped, ...
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last ')'
    // is the one to search for. In "42 (a) b) S 1" the state is two characters after it. A
    // vanished process gives an empty text and '?'.
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Waits up to a second for the child to reach a state.
bool ReachesState(pid_t pid, char state) {
    // Signals take effect a little later than the call that sends them, so the state is polled:
    // 100 tries, 10 ms apart.
    for (int i = 0; i < 100; ++i) {
        if (ProcessState(pid) == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(MediaToolBase, FormatListMatchesWholeItems) {
    TestTool tool("H.264|MPEG2");
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"H.264", true}, {"MPEG2", true}, {"264", false}, {"PEG2", false},  // the tail of an item is another format
        {"MPEG", false}, {"H.26", false}, {"MPEG2|", false}, {"", true}, {nullptr, true},
    };
    // "264" and "MPEG" both occur inside the list, so a plain substring search would accept them.
    // "MPEG2|" fails because the separator belongs to no item, while an empty or null name asks
    // for nothing and passes.
    for (const Case& c : cases) EXPECT_EQ(c.accepted, tool.IsFormatSupported(c.name)) << (c.name ? c.name : "null");
    TestTool open;
    EXPECT_TRUE(open.IsFormatSupported("anything")) << "no list accepts every name";
}

// Before CreateProcessObject there is no process or meter, and every call here must cope with
// that: reads, writes and the load give -1, the process number is 0, and control calls report
// false or do nothing.
TEST(MediaToolBase, ToolWithoutChildAnswersItsDefaults) {
    TestTool tool;
    EXPECT_STREQ("out", tool.GetExtension());
    EXPECT_EQ(0u, tool.flags);
    EXPECT_EQ(0, tool.GetProcessId());
    EXPECT_FLOAT_EQ(-1.0f, tool.GetCpuUsage());
    EXPECT_FALSE(tool.ResumeProcess(true));
    EXPECT_FALSE(tool.SetPriority(NormalPriorityClass));
    char buffer[8];
    EXPECT_EQ(-1, tool.ReadOutput(buffer, sizeof buffer));
    EXPECT_EQ(-1, tool.WriteAudio(buffer, 1));
    EXPECT_EQ(-1, tool.WriteVideo(buffer, 1));
    EXPECT_TRUE(tool.IsReady(0));
    EXPECT_TRUE(tool.Prepare(nullptr));
    EXPECT_EQ("", tool.GetVersionInfo(nullptr));
    tool.SuspendFor(50);  // nothing to suspend
    tool.DestroyProcessObject();
}

TEST(MediaToolBase, CloseFdClosesPositiveDescriptorsAndClearsTheField) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    int field = fds[0];
    CEncoder::CloseFd(field);
    // The field is passed by reference and becomes 0, the value for no descriptor, so closing it
    // again does nothing.
    EXPECT_EQ(0, field);
    // F_GETFD fails on a descriptor that isn't open, which makes it a test without side effects.
    EXPECT_EQ(-1, fcntl(fds[0], F_GETFD)) << "closed";
    int zero = 0, negative = -7;
    CEncoder::CloseFd(zero);
    CEncoder::CloseFd(negative);
    EXPECT_EQ(0, negative);
    EXPECT_NE(-1, fcntl(0, F_GETFD)) << "descriptor 0 is never closed";
    close(fds[1]);
}

// Starts each test with a live child that has printed "ready" and then hangs. A failed ASSERT in
// SetUp keeps the test body from running.
class ToolChild : public ToolPrefs {
protected:
    void SetUp() override {
        ToolPrefs::SetUp();
        tool.CreateProcessObject(PipeStdout);
        ASSERT_TRUE(tool.process && tool.cpuMeter);
        EXPECT_EQ(uint32_t(PipeStdout), tool.process->GetFlags());
        ASSERT_TRUE(tool.process->Run(HelperCommand("print ready hang").c_str()));
        char ready[5];
        // Waiting for the five bytes makes sure the helper is running its own code before a test
        // stops it or changes its priority. They carry no terminator.
        ASSERT_EQ(5, tool.process->ReadExact(ready, 5));
        pid = tool.GetProcessId();
        ASSERT_GT(pid, 0);
    }
    TestTool tool;
    // A copy, because the tool reports 0 once its process object is destroyed and the last test
    // still needs the number.
    pid_t pid = 0;
};

TEST_F(ToolChild, SuspendForStopsTheChildOnlyForAPositiveTime) {
    tool.SuspendFor(0);
    tool.SuspendFor(-5);
    EXPECT_TRUE(ReachesState(pid, 'S'));
    // SuspendFor blocks its caller for the whole time, so it runs on a second thread while this
    // one watches the child. The 600 ms leave room for many polls of 10 ms.
    std::thread pause([&] { tool.SuspendFor(600); });
    EXPECT_TRUE(ReachesState(pid, 'T'));
    pause.join();
    EXPECT_TRUE(ReachesState(pid, 'S')) << "resumed after the time";
    // The argument picks the direction: false stops the child and true lets it go on.
    EXPECT_TRUE(tool.ResumeProcess(false));
    EXPECT_TRUE(ReachesState(pid, 'T'));
    EXPECT_TRUE(tool.ResumeProcess(true));
    EXPECT_TRUE(ReachesState(pid, 'S'));
}

TEST_F(ToolChild, PriorityThenAffinityWhoseOutcomeIsTheResult) {
    // The result speaks for the affinity alone: it is false here although the nice value does
    // change to 10.
    EXPECT_FALSE(tool.SetPriority(BelowNormalPriorityClass)) << "affinity 0 leaves it alone and reports false";
    EXPECT_EQ(10, getpriority(PRIO_PROCESS, static_cast<id_t>(pid)));
    ThePrefs().SetInt("overall.generic.priority", 1);  // Lowest: the idle class
    ThePrefs().SetInt("overall.audio.encAffinity", 1);
    // With 0 as the class, the preference decides. Going from 10 to 19 only lowers the priority,
    // which Linux allows without special rights; the opposite order would need them.
    EXPECT_TRUE(tool.SetPriority(0));
    EXPECT_EQ(19, getpriority(PRIO_PROCESS, static_cast<id_t>(pid)));
    cpu_set_t set;
    ASSERT_EQ(0, sched_getaffinity(pid, sizeof set, &set));
    EXPECT_EQ(1, CPU_COUNT(&set));
    EXPECT_TRUE(CPU_ISSET(0, &set));
}

TEST_F(ToolChild, CpuReadingIsSharedByTheProcessorsAndDestroyEndsTheChild) {
    GetEngineHost().processorCount = 0;  // not measured yet: no division by zero
    EXPECT_GE(tool.GetCpuUsage(), 0.0f);
    GetEngineHost().processorCount = 4;
    // This reading follows the one above at once, so -1 for no figure is accepted as well.
    EXPECT_GE(tool.GetCpuUsage(), -1.0f);
    tool.DestroyProcessObject();
    EXPECT_FALSE(tool.process);
    EXPECT_FALSE(tool.cpuMeter);
    EXPECT_EQ(0, tool.GetProcessId());
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // waited for would still exist, so the failure also shows that it was reaped.
    EXPECT_NE(0, kill(pid, 0)) << "the child is gone";
    GetEngineHost().processorCount = 0;
}

// Without markers the text ends before the first empty line, with "\r\n\r\n" counting as one, and
// its last line break is dropped. An end marker cuts exactly before itself, so the blank line
// before "Usage:" and the space before "built" stay. For "Usage: tool\nTool 3\n\n" the text starts
// at "Tool"; no "Usage:" follows, so the empty line ends it. Markers that don't occur change
// nothing.
TEST(ToolOutput, VersionTextIsCutAtMarkersOrTheFirstEmptyLine) {
    struct Case {
        const char* printed;
        const char* endMarker;
        const char* startMarker;
        const char* expected;
    } cases[] = {
        {"Tool 1.0\n(c) maker\n\nUsage: tool [options]\n", nullptr, nullptr, "Tool 1.0\n(c) maker"},
        {"Tool 1.0\n(c) maker\n\nUsage: tool [options]\n", "Usage:", nullptr, "Tool 1.0\n(c) maker\n\n"},
        {"Tool 1.0\r\n\r\nmore\n\nrest", nullptr, nullptr, "Tool 1.0"},
        {"noise\nTool 2.1 built today\n\nhelp", "built", "Tool", "Tool 2.1 "},
        {"Usage: tool\nTool 3\n\n", "Usage:", "Tool", "Tool 3"},  // the end marker is looked for after the start
        {"no markers here", "absent", "absent", "no markers here"},
    };
    for (const Case& c : cases) {
        // Quoting keeps spaces and line breaks inside one argument of the print step.
        std::string steps = "print " + QuoteArgument(c.printed);
        EXPECT_EQ(c.expected, GetToolOutput(VELQ_CHILD_HELPER, steps.c_str(), c.endMarker, c.startMarker))
            << c.printed;
    }
    EXPECT_EQ("", GetToolOutput(VELQ_CHILD_HELPER, "exit 0", nullptr, nullptr)) << "prints nothing";
    EXPECT_EQ("", GetToolOutput("/no/such/tool", "-v", nullptr, nullptr));
    EXPECT_EQ("", GetToolOutput("", nullptr, nullptr, nullptr));
    EXPECT_EQ("", GetToolOutput(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ("to stderr", GetToolOutput(VELQ_CHILD_HELPER, "eprint \"to stderr\"", nullptr, nullptr))
        << "the error stream is read too";
}

// The child never closes its output, so only the limit of 500 can end the read. What was printed
// by then is still returned, and the upper bound is ten times larger to allow for a slow machine.
TEST(ToolOutput, ToolThatPrintsAndHangsIsReadWithinTheLimitAndEnded) {
    int64_t start = GetTime();
    std::string text = GetToolOutput(VELQ_CHILD_HELPER, "print \"Hang 1.0\" hang", nullptr, nullptr, 500);
    int64_t elapsed = GetTime() - start;
    EXPECT_EQ("Hang 1.0", text);
    EXPECT_LT(elapsed, 5000) << "bounded by the limit, not by the tool";
}

}  // namespace
