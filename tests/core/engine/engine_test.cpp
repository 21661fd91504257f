/*
 * Starts and stops the core engine inside the test process, with fake multiplexers, web server and
 * sources in place of the real ones. The fakes write their calls into a Trace, the HostRecorder
 * collects the events sent to the host, and the tests compare both with the engine's global state.
 * The order of steps matters as much as the results, above all at shutdown, where workers must be
 * gone before anything they use is freed. A shutdown also clears the preferences, so a test that
 * starts the engine again loads the definitions first.
 */
#include "core/engine/engine.h"

#include "core/host/core_strings.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/host/logger.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/engine/source_hooks.h"
#include "core/tasks/task_queue.h"
#include "core/engine/web_server_link.h"
#include "kzcommon/file_utils.h"
#include "tests/core/host_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Host callbacks receive the event as a plain int32_t, so these numbers are part of the interface;
// an entry inserted in the middle of the enum would shift them and stop the build here.
static_assert(int(HostEvent::ConsoleText) == 1 && int(HostEvent::LogLine) == 10 && int(HostEvent::StatusText) == 12 &&
              int(HostEvent::QueueRunStarting) == 19 && int(HostEvent::IdentifyOutput) == 26);

// Settings without a value, such as httpd.enabled, start switched off, so a test has to turn them
// on. The enum value counts from 0: streaming.ip has 1 and so means the second address,
// 192.168.1.7.
const char* kDefinitions = R"(<definitions>
<node type="node" key="overall">
  <node type="node" key="generic">
    <node type="bool" key="logging"><value>true</value></node>
    <node type="file" key="logfile"><value>velquarion.log</value></node>
  </node>
  <node type="node" key="task"><node type="int" key="mode" max="5"><value>4</value></node></node>
  <node type="node" key="ui"><node type="int" key="language" max="9"/></node>
  <node type="node" key="presets"><node type="string" key="languages"/></node>
  <node type="node" key="httpd">
    <node type="bool" key="enabled"/>
    <node type="int" key="port" max="65535"><value>8080</value></node>
    <node type="bool" key="remote"/>
  </node>
  <node type="node" key="streaming">
    <node type="int" key="bindIP" max="2"/>
    <node type="enum" key="ip"><enum>10.0.0.5|192.168.1.7</enum><value>1</value></node>
    <node type="int" key="maxClients" max="64"><value>4</value></node>
  </node>
</node>
<node type="node" key="audiosrc"><node type="node" key="winamp">
  <node type="dir" key="dir"><value>/plugins</value></node>
  <node type="string" key="disabledInPlugins"><value>in_a.dll</value></node>
  <node type="string" key="enabledDspPlugins"><value>dsp_b.dll</value></node>
</node></node>
</definitions>)";

// The languages are matched to the texts by position, English first. The tests leave
// overall.ui.language alone and so expect the English texts; each %d takes a port.
const char* kLang = R"(<lang><language name="English"/><language name="Deutsch"/><section name="kzcore">
  <string key="inited"><text>Engine up</text><text>Maschine an</text></string>
  <string key="httpd_starting"><text>Starting on %d</text></string>
  <string key="httpd_started"><text>Running on %d</text></string>
  <string key="httpd_error"><text>No web server</text></string>
  <string key="msg"><text>Message</text></string>
  <string key="cap"><text>Caption</text></string>
</section></lang>)";

// What the fake hooks saw, in order.
struct Trace {
    // Guards steps, which a worker thread and the thread running the shutdown may both add to. The
    // counters below are changed without it.
    std::mutex mutex;
    std::vector<std::string> steps;
    int muxersMade = 0;
    int muxersDeleted = 0;
    int failingMuxer = -1;
    int portTaken = 0;  // the main server binds the next port after it
    void Add(const std::string& step) {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(step);
    }
    bool Has(const std::string& step) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }
    // Gives the index of the first such step, or steps.size() when it was not recorded.
    size_t Position(const std::string& step) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(steps.begin(), steps.end(), step) - steps.begin();
    }
};
// The fakes capture nothing and find the running test through this pointer. It is null outside
// SetUp and TearDown, so no fake may be called then.
Trace* g_trace = nullptr;

// Stand-ins for the multiplexers, web server and sources, which are built above the core.
CMuxer* MakeFakeMuxer(int type) {
    if (type == g_trace->failingMuxer) return nullptr;
    ++g_trace->muxersMade;
    // The muxer is really an int on the heap, passed around as an opaque pointer. Nothing may call
    // into it, and it has to be cast back to int* before it is deleted.
    return reinterpret_cast<CMuxer*>(new int(type));
}
void DeleteFakeMuxer(CMuxer* muxer) {
    ++g_trace->muxersDeleted;
    // Recorded for the first deletion only, which marks the moment the freeing begins.
    if (g_trace->muxersDeleted == 1) g_trace->Add("muxers deleted");
    delete reinterpret_cast<int*>(muxer);
}

// Only its address is used, as a list head that is not null; there is no entry behind it, so the
// free hook just clears the pointer.
int g_extensionHead;

WebServerHooks FakeWebServer() {
    WebServerHooks hooks{};
    hooks.openMainServer = [](int port, const char* root, const char* bind) {
        g_trace->Add(std::string("open ") + std::to_string(port) + " " + bind + " " + root);
        // Looks at the host during the call itself, since afterwards both the mutex and the server
        // exist and their order could no longer be told.
        g_trace->Add(GetEngineHost().jobMutex ? "job mutex before server" : "server before job mutex");
        // The trace above holds the port asked for, the return value the one bound: with portTaken
        // at 8080, a request for 8080 gives 8081.
        return port == g_trace->portTaken ? port + 1 : port;
    };
    hooks.closeMainServer = [] { g_trace->Add("close main"); };
    hooks.openStreamingServer = [](int port, int clients, const char* root, const char* bind) {
        g_trace->Add(std::string("stream ") + std::to_string(port) + " " + std::to_string(clients) + " " + root +
                     " " + bind);
        return port;
    };
    hooks.loadExtensionList = [](const char* folder, ExtensionEntry** head) {
        g_trace->Add(std::string("extensions ") + folder);
        *head = reinterpret_cast<ExtensionEntry*>(&g_extensionHead);
        return 1;
    };
    hooks.freeExtensionList = [](ExtensionEntry** head) {
        g_trace->Add("free extensions");
        *head = nullptr;
    };
    return hooks;
}

SourceHooks FakeSources() {
    SourceHooks hooks{};
    hooks.loadWinampPlugins = [](const char* dir, const char* disabled, const char* dsp, void* parent) {
        g_trace->Add(std::string("winamp ") + dir + " " + disabled + " " + dsp + (parent ? " parent" : ""));
    };
    hooks.freeWinampPlugins = [] { g_trace->Add("free winamp"); };
    hooks.openDiscAccess = [] { g_trace->Add("open disc"); };
    hooks.closeDiscAccess = [] { g_trace->Add("close disc"); };
    return hooks;
}

TranscodeJob* FakeJob() {
    // Just an address to put into task->job so that it is not null; nothing may read a job through
    // it.
    static int job;
    return reinterpret_cast<TranscodeJob*>(&job);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace = &trace;
        oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());  // the shell makes the program folder current
        ASSERT_EQ(0, LoadCoreDefinitions(true, kDefinitions, 0, "VelquarionPrefs"));
        // The factory has to be in place before InitEngine, which makes the multiplexers through
        // it.
        SetMuxerFactory({MakeFakeMuxer, DeleteFakeMuxer});
        host.callback = HostRecorder::Callback;
    }
    // Undoes by hand what ShutdownEngine would do, because a failed ASSERT can leave a test with
    // the engine still up. The host must be detached here, as it is a member that dies with the
    // fixture, and the old folder is made current again before TempDir goes.
    void TearDown() override {
        SetMuxerFactory({nullptr, nullptr});
        SetWebServerHooks({});
        SetSourceHooks({});
        unsetenv("NUMBER_OF_PROCESSORS");
        CoreStrings().Destroy();
        CloseLogFile();
        DestroyMuxerTable();
        SetEngineHost(nullptr);
        ResetTaskTable(TheEngineState());
        ThePrefs().Clear();
        std::filesystem::current_path(oldFolder);
        g_trace = nullptr;
    }
    // Whether an event sent now reaches this test's host.
    bool HostAttached() {
        // Compares the count before and after, so events recorded earlier in the test make no
        // difference.
        size_t before = recorder.Events(HostEvent::StatusText).size();
        SendHostEvent(HostEvent::StatusText);
        return recorder.Events(HostEvent::StatusText).size() > before;
    }
    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        // Cuts off the 17 characters that stand before the message in a log line; substr would
        // throw on a shorter line.
        for (const std::string& line : recorder.Texts(HostEvent::LogLine)) texts.push_back(line.substr(17));
        return texts;
    }

    TempDir dir;
    std::filesystem::path oldFolder;
    Trace trace;
    HostRecorder recorder;
    EngineHost host;
};

TEST_F(EngineTest, EachStartFailureHasItsCodeAndTextAndLeavesNothingOpen) {
    // Each case breaks one stage only. The multiplexer case supplies good language data, and the
    // language case lets all multiplexers be made, so the result code shows which stage stopped
    // the start.
    struct Case {
        const char* name;
        const char* definitions;  // the definition file given, or none
        int failingMuxer;
        const char* lang;  // lang.xml in the current folder, or none
        int result;
        const char* reason;
    } cases[] = {
        {"definition file missing", "missing.xml", -1, nullptr, EngineDefinitionsFailed,
         "Preference definitions cannot be loaded."},
        {"multiplexer cannot be made", nullptr, 5, kLang, EngineMuxerFailed, "Error initializing muxer"},
        {"language data broken", nullptr, -1, "<lang><language name=\"English\"/></lang>", EngineLanguageFailed,
         "Language data cannot be loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round begins with the same definitions in place, whatever the failed start before
        // it left behind.
        ASSERT_EQ(0, LoadCoreDefinitions(true, kDefinitions, 0, "VelquarionPrefs"));
        trace.failingMuxer = c.failingMuxer;
        std::remove("lang.xml");
        if (c.lang) WriteFile("lang.xml", c.lang);
        EXPECT_EQ(c.result, InitEngine(&host, c.definitions));
        EXPECT_EQ(c.reason, TheEngineState().lastError);
        EXPECT_FALSE(IsLogFileOpen());
        // The counters run on across the cases, so equality after each one means that every failed
        // start deleted exactly as many as it had made, including those made before type 5 failed.
        EXPECT_EQ(trace.muxersMade, trace.muxersDeleted);
        EXPECT_EQ(nullptr, host.jobMutex);
        EXPECT_TRUE(CoreStrings().IsEmpty());
        EXPECT_FALSE(HostAttached()) << "a failed start keeps no host";
    }
    EXPECT_TRUE(FileExist("velquarion.log")) << "the log was open before the late failures";
    EXPECT_EQ(-1, InitEngine(nullptr));
}

TEST_F(EngineTest, StartsAndShutsDown) {
    WriteFile("lang.xml", kLang);
    WriteFile("defs.xml", kDefinitions);
    // The processor count is taken from this variable, so the test does not depend on the machine
    // it runs on.
    setenv("NUMBER_OF_PROCESSORS", "3", 1);
    ASSERT_EQ(EngineStarted, InitEngine(&host, "defs.xml"));
    EXPECT_EQ("", TheEngineState().lastError);
    EXPECT_EQ("prefs", ThePrefs().root().key) << "the root name of a definition file given to the engine";
    EXPECT_TRUE(HostAttached());
    EXPECT_EQ(4, host.taskMode);
    EXPECT_EQ(3, host.processorCount);
    EXPECT_NE(nullptr, host.jobMutex);
    EXPECT_EQ(kMuxerCount, trace.muxersMade);
    EXPECT_NE(nullptr, GetMuxer(kMuxerCount - 1));
    EXPECT_STREQ("English;Deutsch", GetPrefString("overall.presets.languages"));
    EXPECT_EQ(std::vector<std::string>{"Engine up"}, LogTexts());
    EXPECT_TRUE(IsLogFileOpen());
    EXPECT_NE(std::string::npos, ReadFile("velquarion.log").find("Engine up\r\n"));
    // A start also prepares the queue head, the template entry, with one audio stream at 44100 Hz;
    // the shutdown below empties it again.
    EXPECT_EQ(1u, TheEngineState().queueHead.audioStreams.size());
    EXPECT_EQ(44100, TheEngineState().queueHead.audioStreams[0].sampleRate);
    EXPECT_FALSE(trace.Has("close main")) << "no web server without overall.httpd.enabled";

    ShutdownEngine(&host);
    EXPECT_EQ(kMuxerCount, trace.muxersDeleted);
    EXPECT_EQ(nullptr, GetMuxer(0));
    EXPECT_EQ(nullptr, host.jobMutex);
    EXPECT_EQ(nullptr, ThePrefs().Lookup("overall.task.mode"));
    EXPECT_FALSE(IsLogFileOpen());
    EXPECT_TRUE(CoreStrings().IsEmpty());
    EXPECT_TRUE(TheEngineState().queueHead.audioStreams.empty());
    EXPECT_FALSE(HostAttached());
    // A null host is accepted, even with the engine already down.
    ShutdownEngine(nullptr);
}

TEST_F(EngineTest, ConsoleCallbackWithoutAShell) {
    // The answers are spelled as bare numbers because that is what a callback returns: 6 is yes to
    // the three-way question, while the two-way ones take 1.
    struct Case {
        HostEvent event;
        int32_t answer;
    } cases[] = {{HostEvent::AskYesNoCancel, 6}, {HostEvent::AskYesNo, 1}, {HostEvent::AskPersistChoice, 1},
                 {HostEvent::AskOkCancel, 1},    {HostEvent::AskTimed, 0}, {HostEvent::QueueRunStarting, 0},
                 {HostEvent::LogLine, 0}};
    testing::internal::CaptureStdout();
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, ConsoleHostCallback(int32_t(c.event), HostArg("question?"), 0)) << int(c.event);
    ConsoleHostCallback(int32_t(HostEvent::ErrorMessage), HostArg("disk full"), HostArg("caption"));
    ConsoleHostCallback(int32_t(HostEvent::InfoMessage), HostArg("done"), 0);
    // Only the message is printed; the caption given with the error does not appear.
    EXPECT_EQ("[alert] disk full\n[popup] done\n", testing::internal::GetCapturedStdout());

    host.callback = nullptr;
    // There is no lang.xml in the folder here and the start still succeeds: missing language data
    // is accepted, while the broken file in the failure test is not. Without a definition path,
    // the preferences loaded in SetUp stay in use.
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    EXPECT_EQ(&ConsoleHostCallback, host.callback.load());
    EXPECT_EQ(kAnswerYes, SendHostEvent(HostEvent::AskYesNoCancel, HostArg("Overwrite?")))
        << "a console run never stops at a question";
    ShutdownEngine(&host);
}

TEST_F(EngineTest, WebServerStartsAfterTheJobMutexAndStopsAtShutdown) {
    WriteFile("lang.xml", kLang);
    SetPrefInt("overall.httpd.enabled", 1);
    SetWebServerHooks(FakeWebServer());
    trace.portTaken = 8080;
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    EXPECT_TRUE(trace.Has("open 8080 127.0.0.1 " + GetAppPath() + "htdocs")) << "loopback unless remote";
    EXPECT_TRUE(trace.Has("job mutex before server"));
    EXPECT_EQ(8081, host.httpPort) << "the port actually bound";
    EXPECT_EQ(GetAppPath() + "htdocs", host.httpDocumentRoot);
    EXPECT_TRUE(trace.Has("extensions extensions"));
    EXPECT_NE(nullptr, host.extensions);
    // The first line names the port asked for and the second the port bound, and both come before
    // the engine reports itself up.
    EXPECT_EQ((std::vector<std::string>{"Starting on 8080 [HTTPd]", "Running on 8081 [HTTPd]", "Engine up"}),
              LogTexts());
    ShutdownEngine(&host);
    EXPECT_TRUE(trace.Has("close main"));
    EXPECT_TRUE(trace.Has("free extensions"));
    // The port has to return to 0, since a later start prefers any port still kept in the host to
    // the one in the preferences.
    EXPECT_EQ(0, host.httpPort);

    // Remote access binds every address and a port already kept in the host wins.
    ASSERT_EQ(0, LoadCoreDefinitions(true, kDefinitions, 0, "VelquarionPrefs"));
    SetPrefInt("overall.httpd.enabled", 1);
    SetPrefInt("overall.httpd.remote", 1);
    // Differs from the 8080 in the definitions, so the trace shows which of the two was used;
    // portTaken is still 8080, so the fake grants 9000 as asked.
    host.httpPort = 9000;
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    EXPECT_TRUE(trace.Has("open 9000 0.0.0.0 " + GetAppPath() + "htdocs"));
    EXPECT_EQ(9000, host.httpPort);
    ShutdownEngine(&host);

    // Without a web server the engine starts all the same and says so.
    ASSERT_EQ(0, LoadCoreDefinitions(true, kDefinitions, 0, "VelquarionPrefs"));
    SetPrefInt("overall.httpd.enabled", 1);
    SetWebServerHooks({});
    // Drops the events of the two earlier starts, so the error list below belongs to this one
    // alone.
    recorder.Clear();
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    EXPECT_EQ(std::vector<std::string>{"No web server"}, recorder.Texts(HostEvent::ErrorMessage));
    EXPECT_EQ(0, host.httpPort);
    EXPECT_EQ(nullptr, host.extensions);
    ShutdownEngine(&host);
}

TEST_F(EngineTest, StreamingServerBindAddress) {
    SetWebServerHooks(FakeWebServer());
    // Needs no running engine, only preferences and hooks. 0 binds all addresses, 1 loopback and 2
    // the address chosen in streaming.ip; the 4 is maxClients from the definitions.
    struct Case {
        int bindIP;
        const char* expected;
    } cases[] = {{0, "stream 8081 4 /cache 0.0.0.0"},
                 {1, "stream 8081 4 /cache 127.0.0.1"},
                 {2, "stream 8081 4 /cache 192.168.1.7"}};
    for (const Case& c : cases) {
        SetPrefInt("overall.streaming.bindIP", c.bindIP);
        EXPECT_EQ(8081, StartStreamingServer(8081, "/cache"));
        EXPECT_TRUE(trace.Has(c.expected)) << c.expected;
    }
    SetWebServerHooks({});
    // With no hook to open it, the server reports port 0.
    EXPECT_EQ(0, StartStreamingServer(8081, "/cache"));
}

TEST_F(EngineTest, ShutdownStopsAndJoinsTheWorkersBeforeFreeing) {
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    Task* task = AllocTask("/in/running.avi");
    AppendTask(task);
    task->job = FakeJob();
    task->state = TaskState::Encoding;
    // The worker's own hold keeps the task alive until it calls ReleaseTask, even while the
    // shutdown is clearing the queue.
    HoldTask(task);
    // Set before the thread starts, so the shutdown cannot see a count of 0 and go ahead before
    // the worker has begun.
    host.runningWorkers = 1;
    std::thread worker([this, task] {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The shutdown asks a job to end by setting its task to Stopping. The five second limit
        // keeps a shutdown that never asks from hanging the test.
        while (GetTaskState(task) != TaskState::Stopping && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The delay gives a shutdown that does not wait enough time to free something, which the
        // check on the next line would then miss.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the job winds down
        if (GetMuxer(0) && host.jobMutex && ThePrefs().Lookup("overall.task.mode")) trace.Add("worker had all");
        task->job = nullptr;
        ReleaseTask(task);
        // Must come before the count drops: from that moment the shutdown may go on, and its first
        // deletion could be recorded ahead of this step.
        trace.Add("worker left");
        --host.runningWorkers;
    });
    ShutdownEngine(&host);
    worker.join();
    EXPECT_TRUE(trace.Has("worker had all"));
    EXPECT_LT(trace.Position("worker left"), trace.Position("muxers deleted"));

    // A worker that does not end in time is reported.
    host.runningWorkers = 1;
    // No thread stands behind the count this time, so it stays at 1 until the wait gives up.
    EXPECT_FALSE(StopQueueWorkers(host, 50));
    host.runningWorkers = 0;
    EXPECT_TRUE(StopQueueWorkers(host, 50));
}

TEST_F(EngineTest, PluginScanAndItsRelease) {
    SetSourceHooks(FakeSources());
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    // Any address will do as a window, since the fake only records whether a parent was passed.
    int window;
    host.mainWindow = &window;
    // InitEngine has already filled this in; putting it back to 0 makes the scan supply the count
    // itself.
    host.processorCount = 0;
    EXPECT_EQ(0, ScanPlugins(&host));
    EXPECT_TRUE(trace.Has("open disc"));
    // The folder is /plugins in the definitions and reaches the hook with a slash added.
    EXPECT_TRUE(trace.Has("winamp /plugins/ in_a.dll dsp_b.dll parent")) << ::testing::PrintToString(trace.steps);
    EXPECT_FALSE(host.cpu.vendor.empty());
    EXPECT_GE(host.cpu.logicalCount, 1);
    EXPECT_EQ(host.cpu.logicalCount, host.processorCount) << "filled while it was 0";
    EXPECT_GT(host.cpu.clockMHz, 0);
    ShutdownEngine(&host);
    // Release runs against the order of opening: the plug-ins go first and disc access, opened
    // before them, is closed last.
    EXPECT_LT(trace.Position("open disc"), trace.Position("free winamp"));
    EXPECT_LT(trace.Position("free winamp"), trace.Position("close disc"));
    EXPECT_EQ(0, ScanPlugins(nullptr));
}

TEST_F(EngineTest, LocalizedPopup) {
    WriteFile("lang.xml", kLang);
    ASSERT_EQ(EngineStarted, InitEngine(&host));
    PopupLocalizedMessage("msg", "cap");
    PopupLocalizedMessage("msg", nullptr);
    auto popups = recorder.Events(HostEvent::InfoMessage);
    ASSERT_EQ(2u, popups.size());
    EXPECT_EQ("Message", popups[0].text);
    EXPECT_EQ("Caption", popups[0].caption);
    // A null caption key is passed on as an argument of 0, not as an empty text.
    EXPECT_EQ(0, popups[1].second);
    ShutdownEngine(&host);
}

}  // namespace
