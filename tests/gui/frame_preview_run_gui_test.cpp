// The frame preview during a real task run of a clip whose left half is red
// and right half blue: inside the Preview tab's panel, and with the strip,
// whose cells fill and whose marked cell a real click saves beside the output.
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_preview.h"
#include "gui/frame_preview.h"
#include "gui/notify_gui.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "gui/startup_state.h"
#include "gui/thumb_strip.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/support/run_program.h"

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using gui_test::Picture;
using gui_test::PumpUntil;

// Encodes a generated clip through the real engine and checks what the user would see and get:
// pixels of the preview on the screen, and the picture file a click writes. SetUp prepares
// folders, preferences and the clip; each test then sets its preview mode and calls StartRun,
// which opens the page before it queues the clip and starts the transcode. From then on worker
// threads and the GUI thread run together, so the tests look at the preview through PumpUntil.
// TearDown ends the run before it removes what the run uses.
constexpr int kPreviewPage = 0;

bool Near(uint32_t rgb, uint32_t want) {
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>(rgb >> shift & 0xFF), expected = static_cast<int>(want >> shift & 0xFF);
        // The margin absorbs the colour shifts of lossy coding and YUV conversion: pure blue still
        // matches with a blue byte of 195, but not with 194.
        if (got - expected > 60 || expected - got > 60) return false;
    }
    return true;
}

// Host callback for the run: error and info messages are answered with 0 and don't reach the GUI,
// while other events go on to NotifyGui, so the run's remaining notices are still handled.
int32_t NoMessages(int32_t event, intptr_t first, intptr_t second) {
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage) || event == static_cast<int32_t>(HostEvent::InfoMessage))
        return 0;
    return NotifyGui(event, first, second);
}

// Holds one run per test. task_ points to an entry of the task list and isn't owned here; it stays
// null until StartRun has queued the clip.
class FramePreviewRunGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        VELQ_REQUIRE_TOOL("x264");
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = NoMessages;
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        out_ = home_.file("out");
        ASSERT_EQ(0, MakeDir(out_.c_str()));
        SetPrefString("overall.task.destdir", out_.c_str());
        SetPrefInt("overall.audio.enabled", 0);
        SetPrefInt("overall.ui.promptCountDown", 2);
        // Held to real time, so the run lasts while the test looks.
        SetPrefFloat("overall.generic.encodingSpeed", 1.0f);
        SetPrefInt("overall.preview.interval", 40);
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        clip_ = home_.file("colours.mp4");
        // Red everywhere, then a blue box over x = 160 to 319. The 40 seconds at 25 frames a
        // second make 1000 frames; held to real time, they outlast the 30 second wait for the
        // first correct picture, so the task can still be seen encoding.
        ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                 "color=c=red:s=320x240:r=25:d=40,drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip_})
                         .exitCode);
    }
    void TearDown() override {
        // The order matters: the stop is requested and the transcode threads are waited for, up to
        // 30 seconds, before the preview, the page, the engine and the callback they may use are
        // taken away.
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        StopFramePreview();
        ClosePage();
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // Opens the Preview tab, queues the clip and starts the run.
    void StartRun() {
        // A fatal assertion only leaves the function it is in, so this wrapper is needed to end
        // StartRun when the page fails to open; the tests wrap StartRun likewise.
        ASSERT_NO_FATAL_FAILURE(OpenPage(kPreviewPage));
        ASSERT_NE(nullptr, TheFileList().AddFile(clip_.c_str(), nullptr, 0, 0));
        TheFileList().SelectRow(0, true);
        task_ = GetTask(0);
        task_->state = TaskState::Ready;
        ASSERT_EQ(0, StartTranscode());
    }
    // The ending must be four characters long, such as ".jpg", because exactly the last four are
    // compared. Names of four characters or fewer are passed over, "." and ".." among them. A
    // folder that can't be opened gives an empty list.
    std::vector<std::string> FilesOut(const char* ending) const {
        std::vector<std::string> files;
        if (DIR* dir = opendir(out_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ending) == 0)
                    files.push_back(out_ + "/" + name);
            }
            closedir(dir);
        }
        return files;
    }
    static void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        EXPECT_EQ(0, RunProgram(args).exitCode);
    }

    std::string out_, clip_;
    Task* task_ = nullptr;
};

TEST_F(FramePreviewRunGuiTest, ThePanelOfThePreviewTabShowsTheRunningTasksFrames) {
    SetPrefInt("overall.preview.mode", 1);
    ASSERT_NO_FATAL_FAILURE(StartRun());
    wxWindow* panel = PreviewPanel();
    ASSERT_NE(nullptr, panel);
    const wxSize area = panel->GetClientSize();
    // The clip's proportions in the panel, red on the left and blue on the right.
    Picture shot;
    EXPECT_TRUE(PumpUntil(
        [&] {
            // Taken from the screen at the panel's place, so the picture counts only if it really
            // appears inside the panel. The last shot stays in the outer variable.
            shot = gui_test::ScreenshotOnScreen(panel);
            const int y = shot.height / 2;
            return CurrentFramePreview().window && shot.width > 0 && Near(shot.At(shot.width / 4, y), 0xFF0000) &&
                   Near(shot.At(shot.width * 3 / 4, y), 0x0000FF);
        },
        30000))
        << "panel " << area.x << "x" << area.y << ", preview window " << CurrentFramePreview().window;
    EXPECT_EQ(TaskState::Encoding, task_->state);
    StopTask(nullptr);
    // The stop takes effect on other threads, so the preview's thread is given up to 30 seconds to
    // end while the GUI thread keeps serving calls.
    EXPECT_TRUE(PumpUntil([] { return !CurrentFramePreview().threadRuns; }, 30000)) << "the run's end stops the preview";
}

TEST_F(FramePreviewRunGuiTest, TheStripFillsAndAClickedSaveIconWritesTheFrameBesideTheOutput) {
    VELQ_REQUIRE_TOOL("xdotool");
    SetPrefInt("overall.preview.mode", 3);
    SetPrefInt("overall.preview.array", 4);
    SetPrefInt("overall.preview.stripInterval", 100);
    SetPrefFloat("videofilter.screenshot.ratio", 0.5f);
    ASSERT_NO_FATAL_FAILURE(StartRun());
    // 320 x 240 frames: cells of 80 x 60 below the picture.
    EXPECT_TRUE(PumpUntil(
        [&] {
            const FramePreviewView view = CurrentFramePreview();
            // A strip of four cells across 320 is 80 wide and 60 high, so the window is 240 + 60 =
            // 300 high. Until it has that height, the sample points below wouldn't fall in the
            // strip.
            if (!view.window || view.height != 300) return false;
            const Picture shot = gui_test::Screenshot(view.window);
            if (shot.height < 300 || !Near(shot.At(80, 120), 0xFF0000) || !Near(shot.At(240, 120), 0x0000FF))
                return false;
            // The samples lie on either side of a cell's middle at 40: cell 1 is read at x = 105
            // and 135, in the strip's middle row, y = 270.
            for (int cell = 0; cell < 4; ++cell)
                if (!Near(shot.At(cell * 80 + 25, 270), 0xFF0000) || !Near(shot.At(cell * 80 + 55, 270), 0x0000FF))
                    return false;
            return true;
        },
        30000));
    const std::string window = std::to_string(CurrentFramePreview().window);
    Xdotool({"mousemove", "--window", window, "120", "270", "click", "1"});  // marks cell 1
    // The mark must be in place before the next click, which is meant for an icon of a marked
    // cell.
    EXPECT_TRUE(PumpUntil([] {
        bool marked = false;
        WithPreviewStrip([](ThumbStrip& strip, void* out) { *static_cast<bool*>(out) = strip.cells[1].marked; },
                         &marked);
        return marked;
    }));
    // Cell 1 starts at (80, 240), so this point is 24 to the right and 4 down, in the icon row.
    Xdotool({"mousemove", "--window", window, "104", "244", "click", "1"});  // its save icon
    EXPECT_TRUE(PumpUntil([&] { return !FilesOut(".jpg").empty(); }, 10000));
    const std::vector<std::string> saved = FilesOut(".jpg");
    ASSERT_EQ(1u, saved.size());
    EXPECT_NE(std::string::npos, saved[0].find("_0")) << saved[0];
    const ProgramResult size =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", saved[0]});
    EXPECT_EQ("160,120\n", size.output) << "half the frame's size";
    // Decoded to bare RGB, three bytes a pixel without header or padding, so the size check also
    // proves that exactly one whole picture came out.
    const ProgramResult pixels = RunProgram({"ffmpeg", "-v", "error", "-i", saved[0], "-f", "rawvideo", "-pix_fmt",
                                             "rgb24", "-"});
    ASSERT_EQ(160u * 120 * 3, pixels.output.size());
    const auto at = [&](int x, int y) {
        // Rows follow one another without gaps: (120, 60) is pixel 60 * 160 + 120 = 9720 and
        // starts at byte 29160.
        const size_t i = (static_cast<size_t>(y) * 160 + x) * 3;
        // Through unsigned char first: where char is signed, a byte such as 0xFF would widen to a
        // negative number and spill ones into the other channels.
        return static_cast<uint32_t>(static_cast<unsigned char>(pixels.output[i])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(pixels.output[i + 1])) << 8 |
               static_cast<unsigned char>(pixels.output[i + 2]);
    };
    EXPECT_TRUE(Near(at(40, 60), 0xFF0000)) << "the saved frame's left is red";
    EXPECT_TRUE(Near(at(120, 60), 0x0000FF)) << "and its right blue";
}

}  // namespace
