// The splash window and image boxes on the virtual display: the picture shown
// at the centre of the screen, real clicks that close it (following the
// downloaded picture's link except from the top-right corner), its close at
// the seventh tick, none in the drop-box mode, and an embedded box.
#include "gui/splash.h"

#include "gui/data_path.h"
#include "gui/startup_state.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;

// Guards g_opened: the splash has an event thread of its own, so the opener may append a link on
// another thread while the test reads the list.
std::mutex g_openedMutex;
std::vector<std::string> g_opened;

void RecordOpened(const std::string& link) {
    std::lock_guard<std::mutex> lock(g_openedMutex);
    g_opened.push_back(link);
}

// Returns a copy made under the lock, so a test can compare it at leisure without holding the
// mutex.
std::vector<std::string> Opened() {
    std::lock_guard<std::mutex> lock(g_openedMutex);
    return g_opened;
}

// Sets the scene for each splash test: the pictures of the source tree, a recorder in place of the
// link opener, and a known link. The points given to ColourAt and ClickAt count from the splash's
// top-left corner, and origin_ turns them into screen points.
class SplashGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetResourceLibrary(VELQ_SOURCE_DIR "/data/resources/");
        SetSplashLinkOpener(RecordOpened);
        SetSplashLink("http://127.0.0.1/the-news");
        g_opened.clear();
        // The picture is 400 by 374 pixels and is expected at the centre. On a 1280 by 1024
        // display origin_ becomes (440, 325).
        const wxSize screen = wxGetDisplaySize();
        origin_ = wxPoint((screen.x - 400) / 2, (screen.y - 374) / 2);
    }
    void TearDown() override {
        // The splash is closed before the opener, link and resource folder are put back, so a
        // splash left open by a failed test does not run on with settings changed beneath it.
        CloseSplash();
        SetSplashLinkOpener(nullptr);
        SetSplashLink("");
        SetResourceLibrary(GetAppPath() + "resources/");
        ShellTest::TearDown();
    }
    // The colour the screen shows at a point of the splash.
    uint32_t ColourAt(int x, int y) {
        // Takes a new picture of the root window on each call, so it sees what is really on the
        // display at that moment, not what the splash believes it has drawn.
        const gui_test::Picture shot = gui_test::Screenshot(
            "root", "400x374+" + std::to_string(origin_.x) + "+" + std::to_string(origin_.y));
        return shot.width == 400 ? shot.At(x, y) : 0xdeadbeef;
    }
    void ClickAt(int x, int y) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(origin_ + wxPoint(x, y));
        // Lets the pointer's move be handled before the button goes down, so the click lands at
        // the new place.
        PumpFor(100);
        mouse.MouseClick();
    }
    void WriteDownloadedPicture() {
        // A failed ASSERT leaves just this helper, not the test, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(0, RunProgram({"convert", "-size", "400x374", "xc:#20a040", GetDataPath("splash.jpg")}).exitCode);
    }
    wxPoint origin_;
};

bool IsBlueish(uint32_t rgb) { return (rgb & 0xff) > ((rgb >> 16) & 0xff) + 40; }
// The downloaded picture is plain 0x20a040: its green 0xa0 is above 0x80 and its red 0x20 below
// 0x60. The wide margins leave room for the small colour changes of JPEG compression.
bool IsGreen(uint32_t rgb) { return ((rgb >> 8) & 0xff) > 0x80 && (rgb >> 16) < 0x60; }

TEST_F(SplashGuiTest, ThePictureShowsAtTheCentreAndAClickClosesItWithoutALinkToFollow) {
    ShowSplash();
    Csplash* splash = TheSplash();
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(splash->hasEventThread());
    EXPECT_NE(0u, splash->windowHandle());
    PumpFor(1000);
    EXPECT_TRUE(IsBlueish(ColourAt(200, 100))) << std::hex << ColourAt(200, 100);
    ClickAt(200, 200);
    ASSERT_TRUE(PumpUntil([&] { return splash->ended(); }, 5000)) << "the click closes the splash";
    EXPECT_TRUE(splash->done);
    EXPECT_TRUE(Opened().empty()) << "no downloaded picture, no link";
    CloseSplash();
    EXPECT_EQ(nullptr, TheSplash());
}

TEST_F(SplashGuiTest, TheDownloadedPictureFadesInAndAClickOpensItsLinkExceptInTheCorner) {
    ASSERT_NO_FATAL_FAILURE(WriteDownloadedPicture());
    // The second and third points share y = 10 and differ in x alone, so the left edge of the
    // corner that opens nothing must lie between x = 360 and x = 390.
    struct Case {
        int x, y;
        bool opens;
    } cases[] = {{200, 200, true}, {390, 10, false}, {360, 10, true}};
    for (const Case& c : cases) {
        // The recorder adds to its list, so it is emptied for each case; otherwise the link of the
        // first case would still be there in the second.
        g_opened.clear();
        ShowSplash();
        Csplash* splash = TheSplash();
        ASSERT_NE(nullptr, splash);
        ASSERT_TRUE(PumpUntil([&] { return splash->link.load(); }, 8000)) << "shown at the first tick";
        PumpFor(200);
        EXPECT_TRUE(IsGreen(ColourAt(100, 100))) << std::hex << ColourAt(100, 100);
        ClickAt(c.x, c.y);
        ASSERT_TRUE(PumpUntil([&] { return splash->ended(); }, 5000));
        // Comparing whole lists also proves that a click opens the link once, not twice.
        EXPECT_EQ(c.opens ? std::vector<std::string>{"http://127.0.0.1/the-news"} : std::vector<std::string>{},
                  Opened())
            << c.x << "," << c.y;
        CloseSplash();
    }
}

TEST_F(SplashGuiTest, WithoutADownloadedPictureTheSplashClosesAtTheSeventhTick) {
    ShowSplash();
    Csplash* splash = TheSplash();
    ASSERT_NE(nullptr, splash);
    // Ticks come two seconds apart, so 12.5 s lies after the sixth at 12 s and before the seventh
    // at 14 s. The wait below then allows until about 18.5 s, which leaves room for a slow
    // machine.
    PumpFor(12500);
    EXPECT_FALSE(splash->ended()) << "still shown after six ticks";
    EXPECT_TRUE(PumpUntil([&] { return splash->ended(); }, 6000)) << "closed by the seventh, at 14 s";
}

TEST_F(SplashGuiTest, TheDropBoxModeShowsNoSplash) {
    // The mode has to be set before ShowSplash, which decides there whether to make a splash at
    // all.
    TheStartup().uiMode = 3;
    ShowSplash();
    EXPECT_EQ(nullptr, TheSplash());
}

TEST_F(SplashGuiTest, AnEmbeddedBoxStartsNoThreadAndIsCleanedUpAtOnce) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "parent", wxDefaultPosition, wxSize(200, 150));
    frame->Show();
    CImageBox box;
    ASSERT_TRUE(box.Create(120, 80, 0xff0000, 0, nullptr, frame));
    EXPECT_TRUE(box.embedded());
    EXPECT_FALSE(box.hasEventThread());
    ASSERT_NE(nullptr, box.screen());
    EXPECT_EQ(120, box.screen()->w);
    EXPECT_FALSE(box.PushUserEvent(nullptr, nullptr)) << "no event thread takes events";
    // Close drops the surface and the embedded state at once, with no pumping in between. The box
    // is closed while its parent frame still exists.
    box.Close();
    EXPECT_EQ(nullptr, box.screen());
    EXPECT_FALSE(box.embedded());
    // wxWidgets deletes a destroyed frame later, from the event loop, so the loop is pumped
    // briefly to let that happen within this test.
    frame->Destroy();
    PumpFor(50);
}

}  // namespace
