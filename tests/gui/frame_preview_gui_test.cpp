// The frame preview on the virtual display, with frames of known colour
// areas: in a window of its own (BGR, RGB and I420 frames), with the strip and
// real clicks and keys (xdotool), and its stop.
#include "gui/frame_preview.h"

#include "core/prefs/pref_access.h"
#include "gui/dlg_preview.h"
#include "gui/thumb_strip.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/strip_frames.h"
#include "tests/gui/window_picture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gui_test::Picture;
using gui_test::PumpUntil;
using gui_test::Screenshot;
using strip_test::RedBlueFrame;

// Feeds the preview synthetic frames and judges the result by pixels read from screenshots.
// ShownInItsWindow sends the same frame repeatedly while it pumps the toolkit, until the colours
// in the left and right halves are right; Marks copies the strip's state out for comparison.
// Clicks and keys come from a separate xdotool process and arrive as X events, so the checks after
// them pump and wait instead of looking once. Each test sets its preview mode before it shows the
// first frame, and TearDown stops the preview before the shell goes.
bool Near(uint32_t rgb, uint32_t want, int tolerance = 60) {
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>(rgb >> shift & 0xFF), expected = static_cast<int>(want >> shift & 0xFF);
        // Each channel is compared alone. With a tolerance of 60, a want of 0xFF0000 accepts red
        // from 195 to 255 and green and blue up to 60: 0xC81E10 passes, while 0xB40000 fails
        // because 255 - 180 is 75.
        if (got - expected > tolerance || expected - got > tolerance) return false;
    }
    return true;
}

// The picture area shows red on its left and blue on its right.
bool ShowsRedThenBlue(const Picture& picture, int width, int height) {
    // The size is tested first so that the samples lie inside the picture. They sit in the middle
    // of each half: (80, 120) and (240, 120) for a 320 x 240 frame. A strip below the picture
    // doesn't matter, as the picture may be higher than asked.
    return picture.width >= width && picture.height >= height && Near(picture.At(width / 4, height / 2), 0xFF0000) &&
           Near(picture.At(width * 3 / 4, height / 2), 0x0000FF);
}

std::vector<bool> Marks() {
    std::vector<bool> marks;
    // The callback captures nothing and reaches the vector through the void pointer. If it doesn't
    // run, the result stays empty and can't equal a list of four marks.
    WithPreviewStrip(
        [](ThumbStrip& strip, void* out) {
            for (const StripCell& cell : strip.cells) static_cast<std::vector<bool>*>(out)->push_back(cell.marked);
        },
        &marks);
    return marks;
}

class FramePreviewGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetPrefInt("overall.preview.hq", 1);
    }
    void TearDown() override {
        StopFramePreview();
        ShellTest::TearDown();
    }
    // Shows the frame until the preview's window shows red then blue.
    bool ShownInItsWindow(strip_test::TestFrame& frame) {
        return PumpUntil(
            [&] {
                // The frame is sent anew on each round, since the window and its drawing may lag
                // behind the call. While the window is still 0 no screenshot is taken.
                ShowFrameInPreview(&frame.info, nullptr);
                const FramePreviewView view = CurrentFramePreview();
                return view.window && ShowsRedThenBlue(Screenshot(view.window), frame.info.width, frame.info.height);
            },
            10000);
    }
    static void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        EXPECT_EQ(0, RunProgram(args).exitCode);
    }
    static void ClickAt(int x, int y) {
        // The coordinates count from the preview window's top left corner. The window is looked up
        // at each click, because a restart can replace it.
        Xdotool({"mousemove", "--window", std::to_string(CurrentFramePreview().window), std::to_string(x),
                 std::to_string(y), "click", "1"});
    }
};

// The threads of this process.
size_t ThreadCount() {
    size_t count = 0;
    // Linux keeps one entry here per thread; one that has ended since it was listed adds 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.exists();
    return count;
}

TEST_F(FramePreviewGuiTest, AWindowOfItsOwnShowsEachLayoutsColoursAndRestartsForANewSize) {
    SetPrefInt("overall.preview.mode", 2);
    // Taken before the first frame, so that it doesn't count what the preview starts.
    const size_t threadsBefore = ThreadCount();
    for (int32_t layout : {kColorBGR24, kColorRGB24, kColorI420}) {
        strip_test::TestFrame frame = RedBlueFrame(320, 240, layout);
        EXPECT_TRUE(ShownInItsWindow(frame)) << "layout " << layout;
        EXPECT_EQ(320, CurrentFramePreview().width);
        EXPECT_EQ(240, CurrentFramePreview().height);
    }
    const uint64_t first = CurrentFramePreview().window;
    strip_test::TestFrame smaller = RedBlueFrame(160, 120, kColorI420);
    EXPECT_TRUE(ShownInItsWindow(smaller));
    EXPECT_EQ(160, CurrentFramePreview().width) << "a new size restarts the preview at that size";
    EXPECT_EQ(120, CurrentFramePreview().height);
    EXPECT_NE(0u, first);

    const auto began = std::chrono::steady_clock::now();
    StopFramePreview();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    // Nothing is pumped between the stop and these checks, so the thread must have ended and the
    // window and mode been reset by the time StopFramePreview returns.
    const FramePreviewView stopped = CurrentFramePreview();
    EXPECT_FALSE(stopped.threadRuns);
    EXPECT_EQ(0u, stopped.window);
    EXPECT_EQ(-1, stopped.mode);
    EXPECT_EQ(threadsBefore, ThreadCount()) << "no thread is left behind";
}

TEST_F(FramePreviewGuiTest, TheStripWindowTakesClicksAndTheSpaceBar) {
    VELQ_REQUIRE_TOOL("xdotool");
    SetPrefInt("overall.preview.mode", 3);
    SetPrefInt("overall.preview.array", 4);
    SetPrefInt("overall.preview.stripInterval", 1);
    strip_test::TestFrame frame = RedBlueFrame(640, 480, kColorI420);
    ASSERT_TRUE(ShownInItsWindow(frame));
    EXPECT_EQ(640, CurrentFramePreview().width);
    // Four cells across 640 are 160 wide, and at the frame's 4:3 shape 120 high: 480 + 120 = 600.
    EXPECT_EQ(600, CurrentFramePreview().height);
    // Every cell fills: each shows the frame's colours in its halves.
    EXPECT_TRUE(PumpUntil(
        [&] {
            ShowFrameInPreview(&frame.info, nullptr);
            const Picture shot = Screenshot(CurrentFramePreview().window);
            if (shot.height < 600) return false;
            // Cell n starts at x = n * 160, and 40 and 120 are the middles of its halves; y = 540
            // is halfway down the strip. Cell 2 is read at x = 360 and 440.
            for (int cell = 0; cell < 4; ++cell)
                if (!Near(shot.At(cell * 160 + 40, 540), 0xFF0000) || !Near(shot.At(cell * 160 + 120, 540), 0x0000FF))
                    return false;
            return true;
        },
        10000));

    // The middle of cell 1, (240, 540), away from the icons at its top.
    ClickAt(1 * 160 + 80, 480 + 60);
    EXPECT_TRUE(PumpUntil([] { return Marks() == std::vector<bool>{false, true, false, false}; }));
    ClickAt(1 * 160 + 4, 480 + 4);  // the marked cell's first icon
    EXPECT_TRUE(PumpUntil([] { return Marks() == std::vector<bool>{false, false, false, false}; }));
    // The key below names no window, so the pointer is first put over the preview, on the picture
    // above the strip.
    Xdotool({"mousemove", "--window", std::to_string(CurrentFramePreview().window), "300", "200"});
    Xdotool({"key", "space"});
    EXPECT_TRUE(PumpUntil([] { return Marks() == std::vector<bool>(4, true); }));
    Xdotool({"key", "space"});
    EXPECT_TRUE(PumpUntil([] { return Marks() == std::vector<bool>(4, false); }));
}

TEST_F(FramePreviewGuiTest, AReleasedButtonSwitchesBetweenThePanelAndItsOwnWindow) {
    VELQ_REQUIRE_TOOL("xdotool");
    SetPrefInt("overall.preview.mode", 2);
    strip_test::TestFrame frame = RedBlueFrame(320, 240, kColorI420);
    ASSERT_TRUE(ShownInItsWindow(frame));
    ClickAt(100, 100);
    // The click is handled after xdotool has returned, so both the stored mode and the end of the
    // thread are waited for.
    EXPECT_TRUE(PumpUntil([] { return GetPrefInt("overall.preview.mode") == 1 && !CurrentFramePreview().threadRuns; }));
    EXPECT_EQ(-1, CurrentFramePreview().mode) << "the next frame restarts the preview";
}

}  // namespace
