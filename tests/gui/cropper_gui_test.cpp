// The crop window on the virtual display: a typed rectangle, the display
// scale and a dragged picture, "_done" writing the task's crop; and with the
// real MPlayer, the picture it shows, automatic detection of a padded test
// picture and a run of the task cut to it.
#include "core/job/muxer_table.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/run/task_run.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/cropper.h"
#include "gui/player_preview.h"
#include "gui/resource_ids.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/live_children.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include <string>

namespace {

using gui_test::Later;
using gui_test::PumpFor;
using gui_test::PumpUntil;

// These tests drive the one shared cropper window through its handlers and window messages, then
// read the result from the coordinate text, the geometry, the task and the crop mode preference.
// The first fixture builds tasks with invented stream sizes, so the window can be tested without a
// readable clip. The second installs the real engine and follows a generated clip from detection
// to the encoded output. Both set the crop mode to 0 first, so a later 1 shows that accepting the
// crop wrote it, and both close a window left open by a failed test.
class CropperGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
        InitEngineState(TheEngineState());
        SetPrefInt("videofilter.crop.mode", 0);
    }
    // Clicking OK writes the crop into the open task, so the window has to close before the task
    // table is reset. The pump in between lets pending window events finish.
    void TearDown() override {
        if (TheCropper().hwnd) TheCropper().OnClicked(IdOk, 0, nullptr);
        PumpFor(50);
        ResetTaskTable(TheEngineState());
    }
    // The stream is filled in and flagged by hand in place of a scan, because the paths used here
    // do not exist. The size given becomes the source size that the cropper starts from.
    Task* AddTask(const std::string& path, int width, int height) {
        Task* task = AllocTask(path.c_str());
        VideoStreamInfo stream;
        stream.width = width;
        stream.height = height;
        task->videoStreams.push_back(stream);
        task->flags |= TaskHasStreams;
        task->duration = 5000;
        AppendTask(task);
        return task;
    }
    // Control 1117 holds the rectangle as x:y:width:height.
    std::string Coordinates() { return TheCropper().GetItemText(1117); }
};

TEST_F(CropperGuiTest, TypedScaledAndDraggedRectanglesAndDoneWritesTheTask) {
    Task* task = AddTask("/nonexistent/clip.avi", 640, 480);
    CCropper& cropper = TheCropper();
    EXPECT_EQ(-1, cropper.Open(nullptr, task, 0)) << "no picture to detect in";
    ASSERT_NE(nullptr, cropper.hwnd) << "the window stays open without a picture";
    EXPECT_EQ("0:0:640:480", Coordinates());
    // Only the size is rounded: 645 becomes 640 and 362 becomes 360, while y stays 10 although it
    // is no multiple of 8.
    cropper.SetItemText(1117, "8:10:645:362");
    EXPECT_EQ("8:10:640:360", Coordinates()) << "rounded to the step of 8";
    cropper.SetItemText(1117, "8:10:640");
    EXPECT_EQ(360, cropper.geometry().height) << "a missing ':' is ignored";
    EXPECT_EQ(8, cropper.geometry().x);
    // The test selects the entry and then calls the handler itself, so that the new scale is
    // applied.
    cropper.SetCurSel(1073, 1);  // 2:1
    cropper.OnSelChange(1073, CodeSelChange, cropper.GetItem(1073));
    PumpFor(50);
    // The picture shows the whole source, 640x480 halved, while its parent frame is as large as
    // the crop, 640x360 halved.
    EXPECT_EQ(wxSize(320, 240), cropper.picture()->GetSize());
    EXPECT_EQ(wxSize(320, 180), cropper.picture()->GetParent()->GetSize());
    // Dragged 10 screen pixels to the left: the picture follows the mouse and the window's move sets the rectangle.
    SendWindowMessage(cropper.picture(), MsgMouseMove, MouseLeft, MakeLParam(40, 20));
    SendWindowMessage(cropper.picture(), MsgMouseMove, MouseLeft, MakeLParam(30, 20));
    SendWindowMessage(cropper.picture(), MsgMouseMove, 0, MakeLParam(30, 20));
    PumpFor(50);
    EXPECT_EQ(28, cropper.geometry().x) << "10 screen pixels at 2:1";
    // 100 + 600 = 700 exceeds the source width of 640, so accepting stores 640 - 100 = 540.
    cropper.SetItemText(1117, "100:0:600:480");  // past the right edge
    cropper.OnClicked(IdOk, 0, cropper.GetItem(IdOk));
    PumpFor(50);
    EXPECT_EQ(nullptr, cropper.hwnd);
    EXPECT_EQ(100u, task->cropLeft);
    EXPECT_EQ(0u, task->cropTop);
    EXPECT_EQ(540u, task->cropWidth) << "cut to the source";
    EXPECT_EQ(480u, task->cropHeight);
    EXPECT_EQ(1, GetPrefInt("videofilter.crop.mode"));
}

// Answers the open confirmation box.
void Answer(int answer) {
    // Only a box that is running modally is ended, since EndModal applies to a dialog shown with
    // ShowModal.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) box->EndModal(answer);
}

TEST_F(CropperGuiTest, ClosingAsksAndOnlyYesWritesTheCrop) {
    struct Case {
        int answer;
        uint32_t width;
        // Answering no leaves the new task's crop width and the mode at 0; answering yes stores
        // the typed width of 320 and sets the mode to 1.
        int mode;
    } cases[] = {{wxID_NO, 0, 0}, {wxID_YES, 320, 1}};
    for (const Case& c : cases) {
        // Reset in each round, because an accepted crop leaves the preference at 1.
        SetPrefInt("videofilter.crop.mode", 0);
        Task* task = AddTask("/nonexistent/clip.avi", 640, 480);
        CCropper& cropper = TheCropper();
        cropper.Open(nullptr, task, 0);
        ASSERT_NE(nullptr, cropper.hwnd);
        cropper.SetItemText(1117, "0:0:320:240");
        Later later;
        // The answer must be scheduled before the close message: sending that message does not
        // return until the confirmation box has been answered from inside its own event loop.
        later.Run(300, [&c] { Answer(c.answer); });
        SendWindowMessage(cropper.hwnd, MsgClose, 0, 0);
        PumpFor(50);
        EXPECT_EQ(nullptr, cropper.hwnd);
        EXPECT_EQ(c.width, task->cropWidth) << c.answer;
        EXPECT_EQ(c.mode, GetPrefInt("videofilter.crop.mode")) << c.answer;
    }
}

TEST_F(CropperGuiTest, ATaskWithoutAVideoStreamOpensNothing) {
    Task* task = AllocTask("/nonexistent/clip.wav");
    AppendTask(task);
    // Without a video stream the result is 0, with an unknown size it is -1, and in both cases no
    // window is created. A known size with an unreadable clip also gives -1 but keeps its window,
    // so callers cannot tell from the result alone whether one is open.
    EXPECT_EQ(0, TheCropper().Open(nullptr, task, 0));
    EXPECT_EQ(nullptr, TheCropper().hwnd);
    Task* unknown = AddTask("/nonexistent/clip.avi", 0, 0);
    EXPECT_EQ(-1, TheCropper().Open(nullptr, unknown, 0)) << "a size of 0 x 0";
    EXPECT_EQ(nullptr, TheCropper().hwnd);
}

// With the program's defaults and the real tools, so that the cropped task can run.
class CropperRunGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal assertion inside a helper only leaves that helper, so this wrapper is what stops
        // the setup when the engine cannot be installed.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        SetPrefInt("videofilter.crop.mode", 0);
        SetPrefInt("overall.preview.vo", 2);  // x11
    }
    // Undoes the setup in reverse: the window and its player go first, then the engine they use,
    // then the base fixture.
    void TearDown() override {
        if (TheCropper().hwnd) TheCropper().OnClicked(IdOk, 0, nullptr);
        PumpFor(50);
        shell_test::RemoveRealEngine();
        ShellTest::TearDown();
    }
};

// Takes a pixel as 0xRRGGBB: 0xFFFF00 passes, while white 0xFFFFFF fails on its blue part.
bool IsYellow(uint32_t pixel) { return (pixel >> 16) > 200 && (pixel >> 8 & 0xFF) > 200 && (pixel & 0xFF) < 80; }

TEST_F(CropperRunGuiTest, AutoDetectFindsThePaddedPictureAndTheRunIsCutToIt) {
    for (const char* tool : {"mplayer", "ffmpeg", "import", "x264", "mkvmerge"}) VELQ_REQUIRE_TOOL(tool);
    const std::string clip = home_.file("padded.avi");
    // The 360 line picture is padded to 480 lines with 60 black lines above it and 60 below, so
    // detection has to arrive at 0:60:640:360.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=640x360:rate=25:duration=20", "-vf", "pad=640:480:0:60:black", "-c:v",
                             "mpeg4", "-q:v", "2", clip})
                     .exitCode);
    Task* task = AllocTask(clip.c_str());
    AppendTask(task);
    // The scan supplies the video stream; without one the cropper would open nothing.
    ScanTask(task, false);
    CCropper& cropper = TheCropper();
    ASSERT_EQ(0, cropper.Open(nullptr, task, 0));
    cropper.SetCurSel(1197, AutoDetect);
    cropper.OnSelChange(1197, CodeSelChange, cropper.GetItem(1197));
    EXPECT_TRUE(PumpUntil([&] { return cropper.GetItemText(1117) == "0:60:640:360"; }, 15000))
        << cropper.GetItemText(1117);
    // The frame's inner area shows the picture the player draws: testsrc's yellow bar is there.
    int yellow = 0, total = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            const gui_test::Picture shot = gui_test::ScreenshotOnScreen(cropper.picture()->GetParent());
            // Counting starts again on each attempt, since the player may not have drawn its
            // picture yet.
            yellow = total = 0;
            for (int y = 0; y < shot.height; y += 2)
                for (int x = 0; x < shot.width; x += 2, ++total) yellow += IsYellow(shot.At(x, y)) ? 1 : 0;
            // Every second pixel in both directions is sampled, and more than one in twenty must
            // be yellow. The check on total keeps an empty screenshot from being judged.
            return total > 0 && yellow * 20 > total;
        },
        5000))
        << yellow << " of " << total << " pixels yellow";
    cropper.OnClicked(IdOk, 0, cropper.GetItem(IdOk));
    EXPECT_TRUE(PumpUntil([] { return LiveChildren().empty(); }, 5000)) << "the player ends with the window";
    EXPECT_EQ(0u, task->cropLeft);
    EXPECT_EQ(60u, task->cropTop);
    EXPECT_EQ(640u, task->cropWidth);
    EXPECT_EQ(360u, task->cropHeight);
    EXPECT_EQ(1, GetPrefInt("videofilter.crop.mode"));

    SetPrefString("overall.task.destdir", home_.file("").c_str());
    SetPrefString("overall.task.tempdir", home_.file("").c_str());
    task->end = 2000;
    // TranscodeTask is called directly rather than through the queue, so the test sets the running
    // state itself and expects the same state back. On any other result the task's error is
    // printed.
    task->state = TaskState::Encoding;
    ASSERT_EQ(static_cast<int>(TaskState::Encoding), TranscodeTask(task)) << static_cast<int>(task->error);
    const ClipFacts facts = ProbeClip(task->destFile.str());
    // The output has the size of the crop and not the clip's 640x480, which shows that the values
    // stored by the window reach the encoder.
    EXPECT_EQ(640, facts.width);
    EXPECT_EQ(360, facts.height);
}

}  // namespace
