// The clip window on the virtual display: the marks it opens with and what
// "_ok" writes; and with the real MPlayer, the picture it plays, marks that
// follow the playing position, a run cut to them, the picture sliders, the
// buttons that restart or stop the player, and the screenshots.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/run/task_run.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/clip_marks.h"
#include "gui/clipper.h"
#include "gui/control_access.h"
#include "gui/player_preview.h"
#include "gui/resource_ids.h"
#include "gui/startup_state.h"
#include "gui/window_route.h"
#include "gui/window_xid.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/volume.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/live_children.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using gui_test::Later;
using gui_test::PumpFor;
using gui_test::PumpUntil;

constexpr int kInTimeEdit = 1132, kOutTimeEdit = 1225, kInTimeCheck = 1247, kOutTimeCheck = 1248;
constexpr int kMarkIn = 1221, kMarkOut = 1104, kScreenshot = 1242, kVolumeBar = 1068, kTimeText = 1220;

// What the host callback saw at the latest player start. The range begins at -1, so a start that
// was never recorded differs from a recorded range of 0.
struct StartSeen {
    std::string commandLine;
    int32_t begin = -1, end = -1;  // the task's range while the player started
};
StartSeen g_start;
// The task whose range the callback copies. While it is null nothing is recorded, which is the
// case in the tests that start no player.
Task* g_watched = nullptr;

// Runs as the host's callback and copies the range at the moment the command line is announced,
// because a later look at the task could not show a change made just for the start. A restart
// overwrites the record, so g_start describes the newest command line.
int32_t WatchPlayerStart(int32_t event, intptr_t first, intptr_t) {
    if (static_cast<HostEvent>(event) == HostEvent::CommandLine && first && g_watched) {
        g_start.commandLine = HostText(first);
        g_start.begin = g_watched->begin;
        g_start.end = g_watched->end;
    }
    return 0;
}

class ClipperGuiTest : public shell_test::ShellTest {
protected:
    // The callback is set after the real engine is installed. ASSERT_NO_FATAL_FAILURE is needed
    // because a fatal failure inside a helper returns only from that helper, and SetUp would
    // otherwise go on without an engine.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = WatchPlayerStart;
        g_start = StartSeen{};
        SetPrefInt("overall.preview.vo", 2);  // x11
    }
    // The window is closed and its messages are pumped while the engine is still installed, so a
    // player that belongs to it can end first. This also covers a test that stopped early at a
    // failed ASSERT with the window open. The callback and the watched task are dropped before the
    // base class tears down.
    void TearDown() override {
        if (TheClipper().hwnd) SendWindowMessage(TheClipper().hwnd, MsgClose, 0, 0);
        PumpFor(50);
        g_watched = nullptr;
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // Builds a task with a hand-made video stream and duration instead of scanning a file, so the
    // path need not exist. The marks and the segment need the duration.
    Task* AddTask(const std::string& path, int32_t duration) {
        Task* task = AllocTask(path.c_str());
        VideoStreamInfo stream;
        stream.width = 320;
        stream.height = 240;
        task->videoStreams.push_back(stream);
        task->flags |= TaskHasStreams;
        task->duration = duration;
        AppendTask(task);
        return task;
    }
    // An all-key-frame clip, so that the player and the run cut exactly where asked.
    std::string MakeTestClip(int seconds) {
        const std::string clip = home_.file("clip.avi");
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a string.
        EXPECT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=320x240:rate=25:duration=" + std::to_string(seconds), "-c:v", "mpeg4",
                                 "-g", "1", "-q:v", "3", clip})
                         .exitCode);
        return clip;
    }
    // The order matters: the begin is set after the scan, and g_watched before Open, since the
    // player's command line is announced while it starts. The wait ends when status 1 reports 1
    // (playing) and the position in status 0 has left 0, so callers can rely on a running picture.
    Task* PlayTestClip(int seconds, int32_t begin) {
        Task* task = AllocTask(MakeTestClip(seconds).c_str());
        AppendTask(task);
        ScanTask(task, false);
        task->begin = begin;
        g_watched = task;
        EXPECT_EQ(0, TheClipper().Open(nullptr, task));
        EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 1 && GetPreviewStatus(0) > 0; }, 15000));
        return task;
    }
    // Calls the click handler directly, without a mouse event. The state of a check box does not
    // change by this, so a test sets it first with SetCheck.
    static void Click(int id) { TheClipper().OnClicked(id, CodeClicked, TheClipper().GetItem(id)); }
    static std::string Text(int id) { return TheClipper().GetItemText(id); }
};

TEST_F(ClipperGuiTest, OpensOnTheDecodingRangeAndOkWritesTheMarks) {
    SetPrefInt("overall.decoding.startTime", 5000);
    SetPrefInt("overall.decoding.duration", 20000);
    Task* task = AddTask("/nonexistent/clip.avi", 60000);
    CClipper& clipper = TheClipper();
    ASSERT_EQ(0, clipper.Open(nullptr, task));
    ASSERT_NE(nullptr, clipper.hwnd);
    EXPECT_EQ(nullptr, clipper.picture()) << "no player, no picture window";
    EXPECT_EQ("0:05:0", Text(kInTimeEdit));
    EXPECT_EQ("0:25:0", Text(kOutTimeEdit));
    EXPECT_TRUE(clipper.IsChecked(kInTimeCheck));
    EXPECT_TRUE(clipper.IsChecked(kOutTimeCheck));
    // The strip's width is read from the control, since the pixel size of the dialog depends on
    // the display's font. The expected segment is computed from it with the same integer division.
    const int strip = clipper.GetItem(1224)->GetClientSize().x;
    ASSERT_NE(nullptr, clipper.segment());
    EXPECT_EQ(5000 * strip / 60000, clipper.segment()->GetPosition().x);
    EXPECT_EQ(20000 * strip / 60000 + 1, clipper.segment()->GetSize().x);
    // Switching the out point off: to the end.
    clipper.SetCheck(kOutTimeCheck, false);
    Click(kOutTimeCheck);
    // An out mark of 0 means the end of the media, so the segment now spans 60000 - 5000 = 55000
    // ms.
    EXPECT_EQ(0, clipper.marks().outMs);
    EXPECT_FALSE(clipper.GetItem(kOutTimeEdit)->IsEnabled());
    EXPECT_EQ(55000 * strip / 60000 + 1, clipper.segment()->GetSize().x);
    EXPECT_EQ(GetVolume() >= 0, clipper.GetItem(kVolumeBar)->IsEnabled()) << "disabled without a mixer";
    task->end = 7000;  // an older end, which the out point at the media end replaces
    Click(IdOk);
    PumpFor(50);
    EXPECT_EQ(nullptr, clipper.hwnd);
    EXPECT_EQ(5000, task->begin);
    EXPECT_EQ(0, task->end);
}

TEST_F(ClipperGuiTest, OkWithTheTasksOwnRange) {
    struct Case {
        int32_t begin, end, writtenEnd;
    } cases[] = {
        {1000, 60000, 0},  // the out point at the media end: to the end
        {1000, 30000, 30000},
        {0, 30000, 30000},
    };
    // TheClipper() is one shared object, so each round closes its window and pumps its messages
    // before the next task is opened.
    for (const Case& c : cases) {
        Task* task = AddTask("/nonexistent/clip.avi", 60000);
        task->begin = c.begin;
        task->end = c.end;
        ASSERT_EQ(0, TheClipper().Open(nullptr, task));
        EXPECT_EQ(c.begin, TheClipper().marks().inMs);
        EXPECT_EQ(c.end, TheClipper().marks().outMs);
        // A begin of 0 counts as no in point, so its edit field is disabled although the out point
        // is set.
        EXPECT_EQ(c.begin != 0, TheClipper().GetItem(kInTimeEdit)->IsEnabled());
        Click(IdOk);
        PumpFor(50);
        EXPECT_EQ(c.begin, task->begin) << c.end;
        EXPECT_EQ(c.writtenEnd, task->end) << c.end;
    }
    Task* task = AddTask("/nonexistent/clip.avi", 60000);
    task->end = 30000;
    ASSERT_EQ(0, TheClipper().Open(nullptr, task));
    Click(IdCancel);
    PumpFor(50);
    EXPECT_EQ(nullptr, TheClipper().hwnd);
    EXPECT_EQ(30000, task->end) << "cancel writes nothing";
}

TEST_F(ClipperGuiTest, PlaysMarksFollowThePositionAndTheRunIsCutToThem) {
    for (const char* tool : {"mplayer", "ffmpeg", "import", "x264", "mkvmerge"}) VELQ_REQUIRE_TOOL(tool);
    Task* task = PlayTestClip(10, 1000);
    CClipper& clipper = TheClipper();
    ASSERT_NE(nullptr, clipper.picture());
    // The whole source plays (no start option), and the task kept its range while the player started.
    EXPECT_NE(std::string::npos, g_start.commandLine.find("-wid ")) << g_start.commandLine;
    EXPECT_EQ(std::string::npos, g_start.commandLine.find(" -ss ")) << g_start.commandLine;
    EXPECT_EQ(1000, g_start.begin);
    EXPECT_EQ(0, g_start.end);
    // No -ss stands on the command line, so the position of at least 1000 ms is reached by other
    // means than that start option.
    EXPECT_GE(GetPreviewStatus(0), 1000) << "played from the task's begin";
    EXPECT_TRUE(PumpUntil([] { return Text(kTimeText).find(" / 0:10:0") != std::string::npos; }, 3000))
        << Text(kTimeText);

    // The player draws into a window of its own inside ours: the screen shows what it drew.
    size_t colours = 0;
    EXPECT_TRUE(PumpUntil(
        [&] { return (colours = gui_test::CountColours(gui_test::ScreenshotOnScreen(clipper.picture()))) > 50; },
        5000))
        << "the test picture, not an empty window: " << colours << " colours";

    // The player is paused first (status 2), because a running one would move on between a seek
    // and the reading of the mark.
    ASSERT_EQ(2, TogglePreviewPause());
    // The time bar seeks in seconds.
    SetTrackPosition(clipper.GetItem(1084), 4);
    // Moving the slider from code does not tell the window, so the scroll handler is called by
    // hand. Position 4 is 4 seconds, or 4000 ms.
    clipper.OnScroll(1084, ScrollEnd);
    EXPECT_NEAR(4000, GetPreviewStatus(0), 100);
    // Mode 2 seeks to an absolute position: from 4 seconds this goes back to 2, and the next seek
    // lands on 6, not on 8.
    ASSERT_EQ(0, SeekPreview(2.0f, 2));
    Click(kMarkIn);
    ASSERT_EQ(0, SeekPreview(6.0f, 2));
    Click(kMarkOut);
    const ClipMarks marks = clipper.marks();
    // A frame at 25 frames per second lasts 40 ms, so 100 ms allows the player to stop two frames
    // away. The checks that follow therefore use the marks really taken and not 2000 and 6000.
    EXPECT_NEAR(2000, marks.inMs, 100);
    EXPECT_NEAR(6000, marks.outMs, 100);
    EXPECT_EQ(FormatClipTime(marks.inMs), Text(kInTimeEdit));
    EXPECT_EQ(FormatClipTime(marks.outMs), Text(kOutTimeEdit));
    const int strip = clipper.GetItem(1224)->GetClientSize().x;
    EXPECT_EQ(marks.inMs * strip / task->duration, clipper.segment()->GetPosition().x);
    Click(IdOk);
    EXPECT_TRUE(PumpUntil([] { return LiveChildren().empty(); }, 5000)) << "the player ends with the window";
    EXPECT_EQ(marks.inMs, task->begin);
    // The out point lies well before the media's end, so OK writes it as it is and not as 0.
    EXPECT_EQ(marks.outMs, task->end);

    SetPrefString("overall.task.destdir", home_.file("").c_str());
    SetPrefString("overall.task.tempdir", home_.file("").c_str());
    // The task is put into the Encoding state before the run, and the same state as the result
    // means that the run did not fail. Otherwise the error code is printed.
    task->state = TaskState::Encoding;
    ASSERT_EQ(static_cast<int>(TaskState::Encoding), TranscodeTask(task)) << static_cast<int>(task->error);
    // The result should last about 4 seconds, as long as the distance between the marks. The
    // allowed difference is 2 / 25 = 0.08 seconds.
    EXPECT_NEAR((marks.outMs - marks.inMs) / 1000.0, ProbeClip(task->destFile.str()).seconds, 2.0 / 25)
        << "within two frames";
}

TEST_F(ClipperGuiTest, SlidersReachThePlayerAndScreenshotsLandWhereTheMessageSays) {
    for (const char* tool : {"mplayer", "ffmpeg"}) VELQ_REQUIRE_TOOL(tool);
    PlayTestClip(20, 0);
    CClipper& clipper = TheClipper();
    struct Case {
        int bar, position;
        const char* property;
        const char* value;
    } cases[] = {
        {1088, -20, "brightness", "-20"},
        {1089, 75, "contrast", "50"},
        {1092, 99, "saturation", "0"},
        {1094, 50, "hue", "27"},
    };
    for (const Case& c : cases) {
        SetTrackPosition(clipper.GetItem(c.bar), c.position);
        clipper.OnScroll(c.bar, ScrollEnd);
        std::string answer;
        // The value is read back from the player itself, so this proves that the command arrived
        // and was accepted, which the test of the command text alone cannot show.
        ASSERT_EQ(0, SendPreviewCommand((std::string("get_property ") + c.property).c_str(), &answer));
        EXPECT_EQ(c.value, answer) << c.property;
    }
    EXPECT_EQ(-20, GetPrefInt("videofilter.eq.brightness")) << "the slider's preference is written too";
    // "_apply" restarts the player at its position, with the brightness now among its filters.
    const int32_t before = GetPreviewStatus(0);
    Click(1083);
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 1; }, 15000));
    EXPECT_NE(nullptr, clipper.picture());
    // The restarted player may resume up to one second before the old position. A restart from the
    // beginning shows up here only if more than a second had already been played.
    EXPECT_GE(GetPreviewStatus(0), before - 1000);
    // The restart has overwritten g_start, so the filter is looked for in the new command line and
    // not in that of the first start.
    EXPECT_NE(std::string::npos, g_start.commandLine.find("eq2=")) << g_start.commandLine;
    // "_revert" puts the filters back to their defaults and restarts without them.
    Click(1082);
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 1; }, 15000));
    EXPECT_EQ(0, GetPrefInt("videofilter.eq.brightness"));
    EXPECT_EQ(0, GetTrackPosition(clipper.GetItem(1088)));
    EXPECT_EQ(std::string::npos, g_start.commandLine.find("eq2=")) << g_start.commandLine;

    std::string message;
    Later later;
    // The timer has to be set before the click: the message box is modal, so Click does not return
    // until someone closes it. The callback runs inside the dialog's own event loop, keeps the
    // text and answers OK.
    later.Run(1500, [&message] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                if (wxWindow* text = dialog->FindWindow(PromptText)) message = text->GetLabel().utf8_string();
                SendWindowMessage(dialog, MsgCommand, MakeWParam(IdOk, CodeClicked), 0);
            }
    });
    Click(kScreenshot);
    const std::string prefix = GuiText("screenshot_msg");
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the prefix. The rest of the message is taken as the file's path.
    ASSERT_EQ(0u, message.rfind(prefix, 0)) << message;
    const std::string file = message.substr(prefix.size());
    EXPECT_EQ(PreviewShotFolder() + "/shot0001.png", file);
    // The message can come before the player has written the picture, so the file is waited for.
    EXPECT_TRUE(PumpUntil([&] { return FileExist(file.c_str()); }, 3000)) << file;

    // The stop button ends the player, whose window goes with it; the play button starts it again.
    Click(1107);
    EXPECT_TRUE(PumpUntil([&] { return GetPreviewStatus(1) == 0 && !clipper.picture(); }, 5000));
    EXPECT_EQ(0, GetTrackPosition(clipper.GetItem(1084)));
    Click(1106);
    EXPECT_TRUE(PumpUntil([] { return GetPreviewStatus(1) == 1; }, 15000));
    ASSERT_NE(nullptr, clipper.picture());

    SetPrefInt("overall.ui.quietScreenshot", 1);
    bool told = false;
    // The timer fires only if Click is held up by a modal dialog. Without one the test is over
    // sooner: at most 3000 ms of waiting for the file and 200 ms of pumping stay below 4000. If a
    // dialog does appear, the timer also closes it, so the test fails instead of hanging.
    later.Run(4000, [&told] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                told = true;
                SendWindowMessage(dialog, MsgCommand, MakeWParam(IdOk, CodeClicked), 0);
            }
    });
    Click(kScreenshot);
    EXPECT_TRUE(PumpUntil([] { return FileExist((PreviewShotFolder() + "/shot0002.png").c_str()); }, 3000));
    PumpFor(200);
    EXPECT_FALSE(told) << "taken without a message";
}

}  // namespace
