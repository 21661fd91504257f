// A command from the web interface that opens a modal dialog on the GUI
// thread: the request is answered at once and the server goes on answering
// while the dialog is open (real main window, real dialog, real sockets).
#include "core/host/engine_host.h"
#include "gui/dlg_main.h"
#include "gui/gui_calls.h"
#include "gui/text_commands.h"
#include "kzcommon/file_utils.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/modal_dialog_stand_in.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/raw_http_client.h"

#include <gtest/gtest.h>


#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

using gui_test::PumpUntil;


// The folder dialog of "add_dir": a real modal dialog, closed once the server
// has answered a request while it was open (or after 10 s).
int ModalFolderDialog(const char*, std::string&) {
    gui_test::ShowModalStandIn("Choose a folder");
    return 0;
}

std::atomic<bool> g_handlerWaits{false};

// A handler that waits for the GUI thread, as one does whose work reports to the window.
uint32_t WaitForGuiHandler(HttpRequestParam* param) {
    g_handlerWaits = true;
    bool ran = false;
    SendToGui([&] { ran = true; });
    const char* text = ran ? "ran" : "gui gone";
    std::strcpy(param->buffer, text);
    param->size = static_cast<int32_t>(std::strlen(text));
    return kReplyBuffer;
}

class WebCommandGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetEngineHost(&AppHost());
        SetBrowseForPathHook(ModalFolderDialog);
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
        WebInterfaceHooks hooks;
        hooks.postRemoteCommand = PostRemoteTextCommand;
        hooks.postToGui = [](std::function<void()> call) { return PostToGui(std::move(call)); };
        hooks.waitPumping = WaitPumping;
        SetWebInterfaceHooks(hooks);
        RegisterWebHandlers(&server_);
        HttpServerAddHandler(&server_, "wait-for-gui", WaitForGuiHandler, nullptr);
        server_.checkHost = true;
        port_ = HttpServerOpen(&server_, 0, 0, home_.path().c_str(), "127.0.0.1");
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        HttpServerClose(&server_);
        SetWebInterfaceHooks(WebInterfaceHooks{});
        main_.Destroy();
        SetMainWindow(nullptr);
        SetBrowseForPathHook(nullptr);
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    std::string Get(const std::string& path) {
        return FetchOnce(port_, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").body;
    }

    CDlgMain main_;
    HttpServer server_;
    int port_ = 0;
};

TEST_F(WebCommandGuiTest, RepliesComeWhileTheCommandsDialogIsOpen) {
    std::string commandReply, laterReply;
    std::atomic<bool> done{false};
    std::thread client([&] {
        commandReply = Get("/ui?cmd=add_dir");
        for (int i = 0; i < 400 && !gui_test::g_dialogOpen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        laterReply = Get("/prefs/get?path=overall.httpd.port");
        gui_test::g_answeredMeanwhile = gui_test::g_dialogOpen.load();
        done = true;
    });
    bool finished = PumpUntil([&] { return done.load() && !gui_test::g_dialogOpen; }, 15000);
    client.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ("OK", commandReply);
    EXPECT_EQ("19800", laterReply);
    EXPECT_TRUE(gui_test::g_answeredMeanwhile) << "the second request was answered while the dialog was open";
    // A command the network may not send is refused without reaching the window.
    EXPECT_EQ("Error", Get("/ui?cmd=load_plugin&arg=/tmp/x.so"));
}

// The GUI thread closes the server (as at exit) while a handler waits for the
// GUI thread: the close keeps the GUI's queue moving, so both finish.
TEST_F(WebCommandGuiTest, ClosingFromTheGuiWhileAHandlerWaitsForIt) {
    g_handlerWaits = false;
    std::string reply;
    std::thread client([&] { reply = Get("/wait-for-gui"); });
    for (int i = 0; i < 400 && !g_handlerWaits; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(g_handlerWaits);
    CloseHttpServerPumping(&server_);
    client.join();
    EXPECT_FALSE(server_.running);
    EXPECT_EQ("ran", reply);
}

}  // namespace
