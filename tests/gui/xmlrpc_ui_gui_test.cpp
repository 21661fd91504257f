// The "ui." XML-RPC methods against the real main window, task list, queue run
// and preview player, installed as the program installs them; the calls come
// over real sockets from another thread while the GUI thread runs its loop.
#include "app/web_interface_link.h"
#include "core/host/engine_host.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "encoders/muxers.h"
#include "gui/command_services.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/notify_gui.h"
#include "gui/player_preview.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "kzcommon/file_utils.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/modal_dialog_stand_in.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/server/xmlrpc_client.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"


#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;

// The program's own event handler, with messages kept instead of shown.
int32_t KeepMessages(int32_t event, intptr_t first, intptr_t second) {
    // A message box would hold the GUI thread until someone answered it. The other events go on to
    // NotifyGui, so the window follows the run as usual.
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage) || event == static_cast<int32_t>(HostEvent::InfoMessage))
        return 0;
    return NotifyGui(event, first, second);
}


// The file dialog of "add_file": a real modal dialog, closed once a second
// call was answered while it was open (or after 10 s).
int ModalAddFilesDialog(WindowHandle) {
    gui_test::ShowModalStandIn("Add files");
    return 0;
}

// Either sign is enough: the queue's state and the count of workers are separate, and a stopped
// run is over only when the state is Ready and no worker is left.
bool RunUnderWay() { return GetTaskState(nullptr) != TaskState::Ready || AppHost().runningWorkers > 0; }

class XmlRpcUiGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal failure inside a helper ends only that helper; the macro makes it end SetUp too.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepMessages;
        const std::string out = home_.file("out");
        ASSERT_EQ(0, MakeDir(out.c_str()));
        SetPrefString("overall.task.destdir", out.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        SetPrefInt("overall.preview.vo", 6);  // the player draws nothing
        SetPrefInt("overall.ui.promptCountDown", 2);
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        setenv("HOME", home_.path().c_str(), 1);  // MPlayer writes ~/.mplayer
        InstallTaskList();
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
        InstallWebInterfaceHooks();
        RegisterWebHandlers(&server_);
        server_.checkHost = true;
        // The server opens last, when the window, the hooks and the handlers its requests rely on
        // are in place. Its return value is the port the calls must use.
        port_ = HttpServerOpen(&server_, 0, 0, home_.path().c_str(), "127.0.0.1");
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        // Order matters here: the player and the run end first, and the worker threads get up to
        // 30 s to finish while the window and the callback still exist. The server closes next, so
        // that no request arrives once the hooks are cleared and the window destroyed.
        StopPlayerPreview();
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        HttpServerClose(&server_);
        SetWebInterfaceHooks(WebInterfaceHooks{});
        main_.Destroy();
        SetMainWindow(nullptr);
        InstallTaskList();  // the real services again
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // The answer of one call, made from another thread while this one runs the GUI.
    std::string Call(const std::string& method, std::initializer_list<std::string> params = {}) {
        std::string answer = "no answer";
        std::atomic<bool> done{false};
        const std::string body = XmlRpcCall(method, params);
        // The thread writes to locals of this function by reference, so it has to be joined before
        // the return, even after a timeout.
        std::thread client([&] {
            answer = XmlRpcAnswer(PostXmlRpc(port_, body));
            done = true;
        });
        // A plain join would stop the GUI loop, and a handler waiting for the GUI thread could
        // then never send its answer.
        PumpUntil([&] { return done.load(); }, 30000);
        client.join();
        return answer;
    }
    // The counter gives each clip of a test its own name, clip1, clip2 and so on, so a second clip
    // does not overwrite the first.
    std::string Clip(const ClipSpec& spec) { return MakeClip(home_.path(), "clip" + std::to_string(++clips_), spec); }

    CDlgMain main_;
    HttpServer server_;
    int port_ = 0;
    int clips_ = 0;
};

TEST_F(XmlRpcUiGuiTest, StartBeginsTheRunOnceAndStopEndsIt) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    EXPECT_EQ("boolean:0", Call("ui.jobs.stop")) << "nothing runs";
    ClipSpec spec;
    spec.audio = true;
    spec.width = 640;
    spec.height = 480;
    // Long enough that the calls below, the stop included, come before the encode has reached its
    // end.
    spec.seconds = 20.0;
    const std::string clip = Clip(spec);
    ASSERT_FALSE(clip.empty());
    ASSERT_NE(nullptr, TheFileList().AddFile(clip.c_str(), nullptr, 0, 0));
    EXPECT_EQ("boolean:1", Call("ui.jobs.start"));
    EXPECT_EQ("boolean:0", Call("ui.jobs.start")) << "a second start must not toggle the run off";
    ASSERT_TRUE(PumpUntil([] { return GetTaskState(nullptr) == TaskState::Encoding; }, 20000));
    // Asked again now that the queue is known to be Encoding; the refusal above may have come
    // before the run got that far.
    EXPECT_EQ("boolean:0", Call("ui.jobs.start"));
    // The running job's figures, read through the core's job access while its worker runs.
    std::string progress = "int:0";
    // The figure may stay at 0 for a while after the start, so it is asked for up to 100 times
    // with 50 ms of pumping between. An error answer ends the loop as well, which is why the
    // "int:" prefix is checked afterwards.
    for (int i = 0; i < 100 && progress == "int:0"; ++i) {
        PumpFor(50);
        progress = Call("kz.stats.progress");
    }
    EXPECT_NE("int:0", progress);
    EXPECT_EQ(0u, progress.rfind("int:", 0)) << progress;
    const std::string output = Call("kz.queue.output", {"<int>0</int>"});
    // While it encodes, the job writes its stream into the temporary folder.
    ASSERT_EQ(0u, output.rfind("string:" + home_.path(), 0)) << output;
    // Seven characters are the length of "string:", so "string:/tmp/a" leaves "/tmp/a".
    EXPECT_TRUE(FileExist(output.substr(7).c_str())) << output;
    EXPECT_EQ("boolean:1", Call("ui.jobs.stop"));
    // The stop is answered before the run has wound down, so the end is waited for before the
    // task's state is read.
    EXPECT_TRUE(PumpUntil([] { return !RunUnderWay(); }, 30000));
    EXPECT_NE(TaskState::Done, GetTaskState(GetTask(0))) << "stopped before its end";
    EXPECT_EQ("boolean:0", Call("ui.jobs.stop"));
}

TEST_F(XmlRpcUiGuiTest, SelectedRowAndPlayerControl) {
    for (const char* tool : {"ffmpeg", "mplayer"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    // MPEG-4 in AVI: a key frame every few frames, so a seek lands where it was sent.
    ClipSpec spec;
    spec.seconds = 20.0;
    spec.container = "avi";
    spec.videoCodec = "mpeg4";
    const std::string clip = Clip(spec);
    ASSERT_FALSE(clip.empty());
    CFileList& list = TheFileList();
    for (int i = 0; i < 6; ++i) ASSERT_NE(nullptr, list.AddFile(clip.c_str(), nullptr, 0, 0));
    ASSERT_EQ(6, list.RowCount());
    // Clears whatever selection adding the files may have left, so that -1 stands for no selected
    // row.
    for (int row = 0; row < 6; ++row) list.SelectRow(row, false);
    EXPECT_EQ("int:-1", Call("ui.list.getSelectIndex"));
    list.SelectRow(5, true);
    // Rows 5 and 2 are now selected together. The call answers 2 and leaves the list's walk there,
    // so NextSelectedRow(-1) goes on to 5 instead of giving 2 again.
    list.SelectRow(2, true);
    EXPECT_EQ("int:2", Call("ui.list.getSelectIndex"));
    EXPECT_EQ(5, list.NextSelectedRow(-1)) << "the walk goes on after the row answered";

    // The six rows are numbered 0 to 5, so row 6 is one past the end and is refused.
    EXPECT_EQ("boolean:0", Call("ui.player.play", {"<int>6</int>"}));
    EXPECT_EQ("boolean:1", Call("ui.player.play"));
    // Status 1 reads 1 while playing and 2 while paused. The player starts in its own time, so the
    // test waits for it before sending the pause, which works as a toggle.
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 1 && GetPreviewStatus(3) > 0; }, 10000));
    EXPECT_EQ("boolean:1", Call("ui.player.pause"));
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 2; }, 5000)) << "paused";
    EXPECT_EQ("boolean:1", Call("ui.player.pause"));
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 1; }, 5000)) << "playing again";
    const int before = GetPreviewStatus(0);
    EXPECT_EQ("boolean:1", Call("ui.player.seek", {"<double>5.0</double>"}));
    // The call takes seconds and status 0 counts milliseconds. From 1200, a seek of 5.0 should
    // land near 6200; anything from 5200 on is accepted, since a seek may land on a key frame
    // short of its target.
    EXPECT_TRUE(PumpUntil([&] { return GetPreviewStatus(0) >= before + 4000; }, 5000))
        << "from " << before << " to " << GetPreviewStatus(0);
    EXPECT_EQ("boolean:0", Call("ui.player.seek")) << "no offset";
    EXPECT_EQ("boolean:1", Call("ui.player.stop"));
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) != 1 && GetPreviewStatus(1) != 2; }, 10000));
}

TEST_F(XmlRpcUiGuiTest, AddFileAnswersAtOnceAndTheServerAnswersWhileItsDialogIsOpen) {
    CommandServices services{};
    services.addFilesDialog = ModalAddFilesDialog;
    SetCommandServices(services);
    // Both flags are globals shared with other tests, and a leftover true would let the client
    // skip its wait or the dialog close early.
    gui_test::g_dialogOpen = false;
    gui_test::g_answeredMeanwhile = false;
    std::string first, second;
    std::atomic<bool> done{false};
    // One thread makes both calls in order, because the GUI thread is inside the dialog's own loop
    // when the second one is sent.
    std::thread client([&] {
        first = XmlRpcAnswer(PostXmlRpc(port_, XmlRpcCall("ui.list.addFile")));
        // Waits up to 10 s (400 times 25 ms) for the dialog; a second call sent before it opened
        // would prove nothing.
        for (int i = 0; i < 400 && !gui_test::g_dialogOpen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        second = XmlRpcAnswer(PostXmlRpc(port_, XmlRpcCall("ui.dialogs.refresh")));
        // Copies the dialog's state right after the answer, so it is true only if the dialog was
        // still open then.
        gui_test::g_answeredMeanwhile = gui_test::g_dialogOpen.load();
        done = true;
    });
    const bool finished = PumpUntil([&] { return done.load() && !gui_test::g_dialogOpen; }, 20000);
    client.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ("boolean:1", first);
    EXPECT_EQ("boolean:1", second);
    EXPECT_TRUE(gui_test::g_answeredMeanwhile) << "the second call was answered while the dialog was open";
}

TEST_F(XmlRpcUiGuiTest, OpenUrlOpensOnlyWebAddresses) {
    // A stand-in xdg-open first on PATH records its arguments.
    const std::string opened = home_.file("opened");
    // One line for each argument, appended: a second launch or an extra argument would show up as
    // an additional line in the final comparison.
    ASSERT_TRUE(WriteFile(home_.file("xdg-open"), "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> " + opened + "\n"));
    ASSERT_EQ(0, RunProgram({"chmod", "+x", home_.file("xdg-open")}).exitCode);
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (home_.path() + ":" + path).c_str(), 1);
    EXPECT_EQ("none", Call("ui.dialogs.openURL", {"<string></string>"}));
    EXPECT_EQ("boolean:0", Call("ui.dialogs.openURL", {"<string>/etc/passwd</string>", "<int>0</int>"}));
    EXPECT_EQ("boolean:0", Call("ui.dialogs.openURL", {"<string>file:///etc/passwd</string>"}));
    // The &amp; is XML escaping for the request; the opener must receive a plain &, as the last
    // check shows.
    EXPECT_EQ("boolean:1", Call("ui.dialogs.openURL", {"<string>https://example.invalid/a?b=1&amp;c=2</string>"}));
    const bool recorded = PumpUntil([&] { return !ReadFile(opened).empty(); }, 10000);
    PumpFor(300);
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(recorded);
    EXPECT_EQ("https://example.invalid/a?b=1&c=2\n", ReadFile(opened));
}

}  // namespace
