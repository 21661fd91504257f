// A real server on a free loopback port with the main server's URL table, a
// small preference tree, an empty task table and a stand-in shell that
// records what the web interface hands it (no GUI here).
#pragma once

#include "core/host/host_event.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"
#include "tests/core/host_recorder.h"
#include "tests/server/server_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Sets up what the web interface needs to run without a GUI: preferences from this small tree, an
// empty queue and shell hooks that only write down what they are given. WebTest builds these and
// then opens the server, so a request travels from the socket through a handler to a hook and ends
// in ShellRecord, where the test reads it. The record is a single object for the whole process and
// is emptied before each test. DirectRequest takes the shorter way, calling a handler without any
// socket. The keys and default values here are relied on by the tests, so changing one can break a
// test elsewhere.
constexpr const char* kWebTestDefinitions = R"(<d>
<node type="node" key="overall" text="Overall">
  <node type="node" key="task" text="Tasks">
    <node type="int" key="parallelize" text="Parallel tasks" min="0" max="2"><value>1</value>
      <desc>How many tasks run at once</desc></node>
    <node type="dir" key="destdir" text="Output folder"/>
    <node type="bool" key="saveQueue" text="Save the queue"><value>true</value></node>
    <node type="string" key="note" text="Note &lt;b&gt;bold&lt;/b&gt;"><value>plain</value></node>
  </node>
  <node type="node" key="video" text="Video">
    <node type="enum" key="encoder" text="Encoder"><enum>x264|ffmpeg|xvid</enum><value>x264</value></node>
  </node>
  <node type="node" key="generic" text="Generic">
    <node type="string" key="fileTypes" text="File types"><value>mp4;mkv</value></node>
    <node type="string" key="wildcard" text="Pattern"><value>*</value></node>
    <node type="int" key="ignoredBuild" text="Ignored build" min="0" max="2147483647"/>
  </node>
  <node type="node" key="ui" text="UI">
    <node type="int" key="noWelcome" text="Welcome seen" min="0" max="2147483647"/>
  </node>
</node>
<node type="node" key="videoenc" text="Video encoders">
  <node type="node" key="x264" text="x264">
    <node type="file" key="path" text="x264 program"><value>x264</value></node>
    <node type="string" key="options" text="Options"/>
    <node type="int" key="crf" text="CRF" min="0" max="51"><value>23</value></node>
  </node>
</node>
<node type="node" key="audioenc" text="Audio encoders">
  <node type="node" key="cli" text="Command line">
    <node type="string" key="command" text="Command"><value>lame</value></node>
  </node>
</node>
</d>)";

// What the stand-in shell was handed.
struct ShellRecord {
    // Held by the hooks, which handlers call while serving a request. It is not recursive, so no
    // hook may be run while it is held.
    std::mutex mutex;
    std::vector<std::string> commands;
    std::vector<std::string> opened;
    std::vector<std::function<void()>> guiCalls;  // posted, run only when the test says
    // What listPlugins reports; setPluginEnabled changes the entries in place.
    std::vector<WebPluginEntry> input, dsp;
    // One entry for each call, the section and the id joined by a colon, as in "dsp:dsp_x.so".
    std::vector<std::string> configured;

    // The hooks capture nothing, so they reach the record through this one shared instance.
    static ShellRecord& Current() {
        static ShellRecord record;
        return record;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        commands.clear();
        opened.clear();
        guiCalls.clear();
        input.clear();
        dsp.clear();
        configured.clear();
    }
    // Runs the posted calls on the caller's thread, once each, in the order they were posted.
    void RunGuiCalls() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Taken out under the lock but run after it is released: a call that configures a
            // plug-in locks the same mutex and would otherwise deadlock. A call posted meanwhile
            // waits for the next run.
            calls.swap(guiCalls);
        }
        for (auto& call : calls) call();
    }
};

inline void InstallStandInShell() {
    WebInterfaceHooks hooks;
    hooks.postRemoteCommand = [](const char* text) {
        ShellRecord& r = ShellRecord::Current();
        std::lock_guard<std::mutex> lock(r.mutex);
        // The stand-in's allow-list: one command refused.
        if (std::string(text).starts_with("load_plugin")) return -1;
        r.commands.push_back(text);
        return 0;
    };
    // Reports success without running the call, which is how a GUI that is busy looks to the
    // server.
    hooks.postToGui = [](std::function<void()> call) {
        ShellRecord& r = ShellRecord::Current();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.guiCalls.push_back(std::move(call));
        return 0;
    };
    hooks.openInBrowser = [](const char* url) {
        ShellRecord& r = ShellRecord::Current();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.opened.push_back(url);
        return 0;
    };
    // The return type is deduced as a plain vector, so the caller gets a copy made under the lock
    // and later changes do not touch it.
    hooks.listPlugins = [](WebPluginSection section) {
        ShellRecord& r = ShellRecord::Current();
        std::lock_guard<std::mutex> lock(r.mutex);
        return section == WebPluginInput ? r.input : r.dsp;
    };
    hooks.setPluginEnabled = [](WebPluginSection section, const char* id, bool enabled) {
        ShellRecord& r = ShellRecord::Current();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Iterates over the record's own list by reference, so the change lasts. The id must match
        // exactly, and an unlisted one gives -1 with nothing changed.
        for (WebPluginEntry& p : section == WebPluginInput ? r.input : r.dsp)
            if (p.id == id) {
                p.enabled = enabled;
                return 0;
            }
        return -1;
    };
    hooks.configurePlugin = [](WebPluginSection section, const char* id) {
        ShellRecord& r = ShellRecord::Current();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.configured.push_back(std::string(section == WebPluginInput ? "input:" : "dsp:") + id);
    };
    SetWebInterfaceHooks(hooks);
}

class WebTest : public ServerTest {
protected:
    // Opening the server comes last, so that preferences, hooks and handlers are all in place
    // before a first request can arrive.
    void SetUp() override {
        ThePrefs().Clear();
        // A failed ASSERT leaves SetUp here, before the server is opened.
        ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kWebTestDefinitions, 0, "VelquarionPrefs"));
        ResetTaskTable(TheEngineState());
        SetHostCallback(HostRecorder::Callback);
        ShellRecord::Current().Reset();
        InstallStandInShell();
        RegisterWebHandlers(&server);
        server.checkHost = true;
        Open();
    }
    // The server's own teardown goes first, so that no request is being served while the hooks,
    // the queue and the preferences are taken away.
    void TearDown() override {
        ServerTest::TearDown();
        SetWebInterfaceHooks(WebInterfaceHooks{});
        SetHostCallback(nullptr);
        ClearQueue();
        ThePrefs().Clear();
    }
    std::string Value(const char* key) { return ThePrefs().GetValueString(key); }
    // Each header line in extra must bring its own \r\n, since the blank line that ends the header
    // follows directly.
    RawReply Post(const std::string& path, const std::string& body, const std::string& extra = "") {
        return FetchOnce(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body);
    }
    int Queued() {
        QueueSnapshot snapshot;
        return static_cast<int>(snapshot.tasks().size());
    }
    // Gives an empty string both when there is no such task and when the task has no source.
    std::string QueuedSource(int index) {
        Task* task = GetTask(index);
        return task && task->source ? task->source.get() : "";
    }

    HostRecorder host;
};

// Calls a handler as the server would for a request from the given client
// address (host byte order), so addresses beyond loopback can be tried.
struct DirectRequest {
    // The default client is 127.0.0.1. An empty body leaves the POST flag unset. param points into
    // this object's own members, so a copy would still refer to the original.
    explicit DirectRequest(const std::string& pathAndQuery, uint32_t client = 0x7F000001, const std::string& body = "") {
        connection.clientAddress = client;
        path = pathAndQuery;
        if (!body.empty()) {
            connection.flags |= kConnPost;
            // One byte more than the body, for its terminating null, which bodyLength leaves out:
            // "abc" takes 4 bytes and has length 3.
            connection.body.reset(new char[body.size() + 1]);
            std::memcpy(connection.body.get(), body.c_str(), body.size() + 1);
            connection.bodyLength = static_cast<int64_t>(body.size());
        }
        param.connection = &connection;
        param.path = path.data();
        param.buffer = reply;
        param.size = sizeof reply;
    }
    // Keeps the answer, as the destructor needs it to know whether the reply is on the heap. A
    // second run would lose the first heap reply.
    uint32_t Run(HttpHandlerFn handler) {
        answer = handler(&param);
        return answer;
    }
    // Meaningful only after Run: before it, the size is still the 4096 bytes of room and not the
    // length of a reply.
    std::string Text() const { return std::string(param.buffer, static_cast<size_t>(param.size)); }
    ~DirectRequest() {
        if (answer & kReplyHeap) std::free(param.buffer);
    }

    HttpConnection connection;
    std::string path;
    HttpRequestParam param;
    char reply[4096] = "";
    uint32_t answer = 0;
};
