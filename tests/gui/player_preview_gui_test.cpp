// A preview into a panel of ours on the virtual display: the real MPlayer draws
// into the panel's X window (-wid, x11 output), a screenshot of that window
// shows the clip's picture over the whole panel, and stopping hides the panel
// and leaves no player.
#include "core/host/host_event.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "gui/player_preview.h"
#include "gui/slave_player.h"
#include "gui/window_xid.h"
#include "platform/command_line.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/live_children.h"
#include "tests/gui/window_picture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using gui_test::Picture;
using gui_test::PumpFor;
using gui_test::PumpUntil;
using gui_test::Screenshot;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

std::string g_commandLine;  // the last one announced (on the GUI thread here)

int32_t KeepCommandLine(int32_t event, intptr_t first, intptr_t) {
    if (static_cast<HostEvent>(event) == HostEvent::CommandLine && first) g_commandLine = HostText(first);
    return 0;
}

TEST(PlayerPreviewGuiTest, APreviewFillsThePanelWithTheClipAndStoppingHidesIt) {
    VELQ_REQUIRE_TOOL("mplayer");
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("import");
    TempDir dir;  // also HOME: MPlayer writes ~/.mplayer
    ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
    const std::string clip = dir.file("testsrc.avi");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=320x240:rate=25:duration=5", "-c:v", "mpeg4", clip})
                     .exitCode);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(kWidth + 80, kHeight + 80));
    // A frame sizes its only child to its whole client area: the preview panel sits inside another.
    auto* client = new wxPanel(frame);
    auto* panel = new wxPanel(client, wxID_ANY, wxPoint(10, 10), wxSize(kWidth, kHeight));
    panel->SetBackgroundColour(wxColour(0x20, 0x40, 0x60));
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    PumpFor(200);
    const uint64_t xid = GetWindowXid(panel);
    ASSERT_NE(0u, xid);

    Task task;
    task.source = OwnedText(clip.c_str());
    task.flags |= TaskHasStreams;
    task.duration = 5000;
    SetHostCallback(KeepCommandLine);
    ASSERT_EQ(0, StartPreview(&task, panel, 0x10, "-nokeepaspect -vo x11 -ao null", nullptr));
    SetHostCallback(nullptr);
    // The player draws into the panel's own X window, and has no " -gui" then.
    const std::vector<std::string> argv = CommandLineToArgv(g_commandLine);
    const auto wid = std::find(argv.begin(), argv.end(), "-wid");
    ASSERT_NE(argv.end(), wid) << g_commandLine;
    ASSERT_NE(argv.end(), wid + 1);
    EXPECT_EQ(std::to_string(xid), *(wid + 1));
    EXPECT_EQ(argv.end(), std::find(argv.begin(), argv.end(), "-gui")) << g_commandLine;
    EXPECT_EQ(1, GetPreviewStatus(1));
    // Another preview is refused while this one plays.
    EXPECT_EQ(-1, StartPreview(&task, panel, 0x10, "-vo null -ao null", nullptr));
    PumpFor(1500);

    const Picture shot = Screenshot(xid);
    ASSERT_EQ(kWidth, shot.width);
    ASSERT_EQ(kHeight, shot.height);
    // The picture covers the panel: little of its background shows in any part of
    // it, and the test pattern's many colours are there.
    const uint32_t background = 0x204060;
    std::set<uint32_t> colours;
    for (int cellY = 0; cellY < 4; ++cellY)
        for (int cellX = 0; cellX < 4; ++cellX) {
            int shown = 0, total = 0;
            for (int y = cellY * kHeight / 4; y < (cellY + 1) * kHeight / 4; y += 2)
                for (int x = cellX * kWidth / 4; x < (cellX + 1) * kWidth / 4; x += 2) {
                    const uint32_t pixel = shot.At(x, y);
                    colours.insert(pixel);
                    ++total;
                    if (pixel == background) ++shown;
                }
            EXPECT_LT(shown * 20, total) << "cell " << cellX << "," << cellY;
        }
    EXPECT_GT(colours.size(), 50u);

    EXPECT_EQ(0, StopPlayerPreview());
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsShown(); }, 3000));
    EXPECT_EQ(0, GetPreviewStatus(1));
    EXPECT_TRUE(LiveChildren().empty());
    frame->Destroy();
    PumpFor(100);
}

}  // namespace
