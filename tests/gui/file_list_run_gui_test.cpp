// A real queue run seen in the task list: the state cell shows the progress
// rising, then "Done", and the speed cell the task's speed.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/notify_gui.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <set>

namespace {

using gui_test::PumpUntil;

std::vector<std::string> g_messages;

// The program's own event handler, with the messages kept instead of shown.
int32_t KeepMessages(int32_t event, intptr_t first, intptr_t second) {
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage) || event == static_cast<int32_t>(HostEvent::InfoMessage)) {
        g_messages.emplace_back(HostText(first) ? HostText(first) : "");
        return 0;
    }
    return NotifyGui(event, first, second);
}

class FileListRunGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepMessages;
        g_messages.clear();
        SetPrefInt("overall.ui.promptCountDown", 2);
        std::string out = home_.file("out");
        ASSERT_EQ(0, MakeDir(out.c_str()));
        SetPrefString("overall.task.destdir", out.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        InstallTaskList();
    }
    void TearDown() override {
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        main_.Destroy();
        SetMainWindow(nullptr);
        ResetTaskTable(TheEngineState());
        DestroyMuxerTable();
        AppHost().callback = nullptr;
        AppHost().jobMutex.reset();
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    CDlgMain main_;
};

TEST_F(FileListRunGuiTest, TheStateCellShowsRisingProgressThenDoneAndASpeed) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    ClipSpec spec;
    spec.audio = true;
    spec.width = 640;
    spec.height = 480;
    spec.seconds = 20.0;
    std::string clip = MakeClip(home_.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(main_.CreateMainWindow());
    SetMainWindow(&main_);
    main_.hwnd->Show();
    CFileList& list = TheFileList();
    ASSERT_NE(nullptr, list.AddFile(clip.c_str(), nullptr, 0, 0));
    // Held to 8x real time the 20 s clip takes over two seconds: the speed is
    // measured once a task has run a second, which an unheld run may not reach.
    SetPrefFloat("overall.generic.encodingSpeed", 8.0f);
    ASSERT_EQ(0, StartTranscode());
    std::vector<double> seen;
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::string state = list.CellText(0, ColumnState);
            if (!state.empty() && state.back() == '%') {
                double percent = std::stod(state);
                if (seen.empty() || seen.back() != percent) seen.push_back(percent);
            }
            return state == "Done";
        },
        120000))
        << (g_messages.empty() ? "" : g_messages.front());
    ASSERT_GE(seen.size(), 2u) << "the progress was shown while the task ran";
    for (size_t n = 1; n < seen.size(); ++n) EXPECT_GE(seen[n], seen[n - 1]) << "it only rises";
    std::string speed = list.CellText(0, ColumnSpeed);
    ASSERT_FALSE(speed.empty());
    EXPECT_EQ('X', speed.back());
    EXPECT_GT(std::stod(speed), 0.0);
}

}  // namespace
