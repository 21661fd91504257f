// The player's window on the virtual display: a movable one follows a drag
// and reports its move, with the cursors of a drag; a fixed one stays.
#include "gui/video_window.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

namespace {

using gui_test::PumpFor;

class WatchedVideoWindow : public CVideoWindow {
public:
    bool OnMove(intptr_t) override {
        ++moves;
        return false;
    }
    int moves = 0;
};

void Mouse(WindowHandle window, uint32_t keys, int x, int y) {
    SendWindowMessage(window, MsgMouseMove, keys, MakeLParam(x, y));
}

TEST(VideoWindowGuiTest, AMovableWindowFollowsTheDragAndAFixedOneStays) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "video", wxDefaultPosition, wxSize(400, 300));
    auto* area = new wxPanel(frame);
    frame->Show();
    PumpFor(100);
    struct Case {
        bool movable;
        wxPoint moved;
        wxStockCursor during, after;
    } cases[] = {
        {true, wxPoint(10, -4), wxCURSOR_SIZING, wxCURSOR_HAND},
        {false, wxPoint(0, 0), wxCURSOR_ARROW, wxCURSOR_ARROW},
    };
    for (const Case& c : cases) {
        WatchedVideoWindow video;
        video.movable = c.movable;
        ASSERT_NE(nullptr, video.Create(area, StyleVisible));
        EXPECT_EQ(area, video.hwnd->GetParent());
        video.MoveTo(20, 20, 160, 120);
        // The mouse moves 5 pixels right and 2 up twice; once the window follows, the
        // second step is at the same place in the window as the first.
        Mouse(video.hwnd, MouseLeft, 50, 50);
        Mouse(video.hwnd, MouseLeft, 55, 48);
        Mouse(video.hwnd, MouseLeft, c.movable ? 55 : 60, c.movable ? 48 : 46);
        EXPECT_EQ(c.during, video.cursor()) << c.movable;
        Mouse(video.hwnd, 0, 55, 48);
        EXPECT_EQ(c.after, video.cursor()) << c.movable;
        Mouse(video.hwnd, MouseLeft | MouseShift, 70, 70);
        EXPECT_EQ(wxPoint(20, 20) + c.moved, video.hwnd->GetPosition()) << "a shifted drag is none";
        EXPECT_EQ(c.movable ? 2 : 0, video.moves);
        EXPECT_EQ(wxSize(160, 120), video.hwnd->GetSize());
    }
    // Without a parent it is a window of its own with a caption.
    CVideoWindow own;
    ASSERT_NE(nullptr, own.Create(nullptr, 0));
    EXPECT_TRUE(own.hwnd->IsTopLevel());
    EXPECT_TRUE(own.hwnd->HasFlag(wxCAPTION));
    own.Destroy();
    frame->Destroy();
    PumpFor(100);
}

}  // namespace
