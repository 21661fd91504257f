// The main window on the virtual display: where its controls sit in each
// mode, its place from "overall.ui.param", the toolbar of an edition, the
// preview page, presets that cannot be loaded, the task modes and the news.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/engine/web_server_link.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/dlg_preview.h"
#include "gui/message_loop.h"
#include "gui/option_pages.h"
#include "gui/resource_ids.h"
#include "gui/rss_feed.h"
#include "gui/startup_state.h"
#include "gui/tab_strip.h"
#include "gui/task_list_link.h"
#include "kzcommon/file_utils.h"
#include "server/engine_link.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/raw_http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gui_test::Later;
using gui_test::PumpFor;
using gui_test::PumpUntil;

// Walks the tree depth first and returns the item texts from top to bottom, without the root. A
// window that is no tree, or a tree without a root, gives an empty list, just as an empty tree
// does.
std::vector<std::string> TreeLines(WindowHandle window) {
    std::vector<std::string> lines;
    auto* tree = dynamic_cast<wxTreeCtrl*>(window);
    if (!tree || !tree->GetRootItem().IsOk()) return lines;
    std::vector<wxTreeItemId> stack{tree->GetRootItem()};
    while (!stack.empty()) {
        wxTreeItemId at = stack.back();
        stack.pop_back();
        if (at != tree->GetRootItem()) lines.emplace_back(tree->GetItemText(at).utf8_str());
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(at, cookie); c.IsOk(); c = tree->GetNextChild(at, cookie))
            children.push_back(c);
        // The children go on the stack in reverse so that the first one is popped first: a root
        // with A (holding A1) and B yields A, A1, B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return lines;
}

// Asks the system for an unused loopback port by binding to port 0 and reading back what was
// assigned. The socket is closed again, so the number is free for the server but not reserved for
// it.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reads this as the size of the buffer before it writes the real length, so it
    // must be set beforehand.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class MainWindowGuiTest : public shell_test::ShellTest {
protected:
    // The defaults are loaded before the window exists, so that its pages are built from them. The
    // mode is set after loading, so that the preset cannot override it.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        TheStartup().caption = "Velquarion";
        TheFeed().Clear();
        SetPrefInt("overall.ui.mode", 1);
        Open();
    }
    // The window goes first, while the feed, the task table and the engine host it works with are
    // still in place; only then are these shared objects emptied or detached.
    void TearDown() override {
        Close();
        TheFeed().Clear();
        SetFramePreviewStopper(nullptr);
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    // Also called in mid-test, after Close, to build a window under other start-up settings. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void Open() {
        main_ = std::make_unique<CDlgMain>();
        ASSERT_TRUE(main_->CreateMainWindow());
        SetMainWindow(main_.get());
        main_->hwnd->Show();
    }
    // Does nothing when no window object exists, so a test may close early and TearDown can still
    // call it. The global pointer is cleared before the object is deleted, and the pump lets the
    // event loop finish what closing has queued.
    void Close() {
        if (!main_) return;
        main_->Destroy();
        SetMainWindow(nullptr);
        main_.reset();
        PumpFor(50);
    }
    wxRect RectOf(int id) { return main_->GetItem(id)->GetRect(); }
    std::string StatusText(int part) {
        return std::string(dynamic_cast<wxStatusBar*>(main_->statusBar)->GetStatusText(part).utf8_str());
    }
    std::unique_ptr<CDlgMain> main_;
};

// Recomputes the layout from the bottom edge upwards: y starts above the status bar and moves up
// past the news, the expert view, the option pages and the two progress rows. The same window
// passes through all modes, so places left over from an earlier mode would show up as failures.
TEST_F(MainWindowGuiTest, ControlsSitWhereTheLayoutArithmeticPutsThem) {
    for (int mode : {0, 1, 2}) {
        for (wxSize client : {wxSize(800, 600), wxSize(1280, 960)}) {
            SetPrefInt("overall.ui.mode", mode);
            main_->ApplyUiMode();
            main_->hwnd->SetClientSize(client);
            const int W = client.x, H = client.y;
            // Called directly, so the check does not depend on when the size event of the line
            // above is delivered.
            main_->OnSize(W, H);
            const std::string at = "mode " + std::to_string(mode) + " at " + std::to_string(W);
            const int bar = main_->statusBar->GetSize().y;
            const int news = RectOf(MainNewsTabs).height, expert = RectOf(MainExpertTabs).height;
            int y = H - bar - 10 - news;
            EXPECT_EQ(wxRect(10, y, W - 20, news), RectOf(MainNewsTabs)) << at;
            if (mode == 2) {
                EXPECT_EQ(wxRect(10, y - expert - 10, W - 20, expert), RectOf(MainExpertTabs)) << at;
                y -= expert + 10;
            }
            EXPECT_EQ(mode == 2, main_->GetItem(MainExpertTabs)->IsShown()) << at;
            EXPECT_EQ(mode != 0, main_->GetItem(MainOptionTabs)->IsShown()) << at;
            // The bars start at 96, so this width ends them 10 pixels from the right edge. With
            // option pages it is 100 less, which leaves room for the task mode box at W - 100.
            int barWidth = W - 106;
            if (mode > 0) {
                // T is the width shared by the two strips, never too small for two pages with
                // three gaps of 10. If T is 800, each strip is 385 wide and the second begins at
                // 405, which is 10 + 385 + 10.
                const int T = std::max(W, 2 * main_->pageWidth + 30), tab = (T - 30) / 2;
                y -= main_->pageHeight + 10;
                EXPECT_EQ(wxRect(10, y, tab, main_->pageHeight), RectOf(MainOptionTabs)) << at;
                EXPECT_EQ(wxRect((T + 10) / 2, y, tab, main_->pageHeight), RectOf(MainSubTabs)) << at;
                barWidth = W - 206;
            } else {
                y -= 10;
            }
            y -= 20;
            EXPECT_EQ(wxRect(96, y - 1, barWidth, 17), RectOf(ControlOverallProgress)) << at;
            if (mode > 0) {
                EXPECT_EQ(wxPoint(W - 100, y - 4), RectOf(MainTaskMode).GetPosition()) << at;
            }
            y -= 21;
            EXPECT_EQ(wxRect(96, y - 1, barWidth, 17), RectOf(ControlTaskProgress)) << at;
            // The right column is a sixth of the width plus 76: at 800 that is 133 + 76 = 209, so
            // it starts at x = 583.
            const int R = W / 6 + 76;
            EXPECT_EQ(wxRect(W - R - 8, 62, R, 20), RectOf(MainProperties)) << at;
            // A height below 0 keeps the tree's height.
            const wxRect tree = RectOf(SummaryTree);
            // The tree starts at 81 and ends at y - 11, which is 10 pixels above the task progress
            // bar.
            EXPECT_EQ(wxRect(W - R - 8, 81, R, y - 92 < 0 ? tree.height : y - 92), tree) << at;
        }
    }
}

TEST_F(MainWindowGuiTest, TheUiParamPlacesSizesAndMakesTranslucent) {
    // The order is width, height, x, y and then an optional opacity.
    SetPrefString("overall.ui.param", "800,600,10,20");
    main_->RestoreLayout();
    PumpFor(100);
    EXPECT_EQ(wxRect(10, 20, 800, 600), main_->hwnd->GetRect());
    // Without a position the window is centred on the display's client area.
    SetPrefString("overall.ui.param", "800,600");
    main_->RestoreLayout();
    PumpFor(100);
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(wxRect((area.width - 800) / 2, (area.height - 600) / 2, 800, 600), main_->hwnd->GetRect());
    // Both 0 and 255 mean fully opaque; a value between them, such as 200, is taken as it is.
    for (auto [text, opacity] : {std::pair{"800,600,10,20,200", 200}, {"800,600,10,20,0", 255}, {"800,600,10,20,255", 255}}) {
        SetPrefString("overall.ui.param", text);
        main_->RestoreLayout();
        EXPECT_EQ(opacity, main_->opacity) << text;
    }
    SetPrefInt("overall.ui.mode", 0);
    SetPrefString("overall.ui.param", "");
    // An empty parameter in mode 0 changes only the height, so the width left by the steps before
    // is noted for comparison.
    const int width = main_->hwnd->GetSize().x;
    main_->RestoreLayout();
    PumpFor(100);
    EXPECT_EQ(wxSize(width, 400), main_->hwnd->GetSize()) << "the simple mode is 400 high";
    // Leaving writes the current rectangle back in the same width, height, x, y order in which it
    // is read.
    main_->OnExit();
    const wxRect r = main_->hwnd->GetRect();
    EXPECT_EQ(std::to_string(r.width) + "," + std::to_string(r.height) + "," + std::to_string(r.x) + "," +
                  std::to_string(r.y),
              GetPrefString("overall.ui.param"));
    // The quit message left by OnExit is removed, so that no later message loop ends on it.
    DiscardQuitMessage();
}

TEST_F(MainWindowGuiTest, AnEditionPacksTheToolbarWithoutItsTwoButtons) {
    // The toolbar is packed while the window is created, so the edition has to be set between
    // closing the old window and opening a new one.
    Close();
    TheStartup().editionTag = "dev";
    Open();
    // Whether the settings button shows depends on this folder being present beside the program,
    // so the expectation is worked out from the disk.
    const bool settings = IsDirectory((GetAppPath() + "htdocs/prefs").c_str()) == 1;
    int shown = 0;
    for (int id : {MainAdd, MainRemove, MainClear, MainInfo, MainPlay, MainWizards, MainDropBox, MainSettings, MainPause,
                   MainStart}) {
        WindowHandle button = main_->GetItem(id);
        if (!button->IsShown()) continue;
        // The place counts only the buttons shown so far: the third visible one sits at 104,
        // however many hidden ones come before it.
        EXPECT_EQ(wxRect(52 * shown, 0, 52, 52), button->GetRect()) << id;
        ++shown;
    }
    EXPECT_FALSE(main_->GetItem(MainDropBox)->IsShown());
    EXPECT_FALSE(main_->GetItem(MainWizards)->IsShown());
    EXPECT_EQ(settings, main_->GetItem(MainSettings)->IsShown()) << "the settings button needs the settings pages";
    // Ten buttons less the drop box and the wizards make 8, and 7 when the settings button is
    // hidden too.
    EXPECT_EQ(settings ? 8 : 7, shown);
}

TEST_F(MainWindowGuiTest, EveryPageGetsATabInSlotOrderAndTheSummaryFillsTheSubStrip) {
    auto* pages = dynamic_cast<CTabStrip*>(main_->GetItem(MainOptionTabs));
    // One tab per page, in slot order, titled by the page; AviSynth's title is never translated.
    std::vector<std::string> shown;
    for (int tab = 0; tab < pages->GetTabCount(); ++tab) shown.push_back(pages->GetTabText(tab));
    // The table must have no gaps, since the tab number is also used as the slot number.
    for (size_t slot = 0; slot < OptionPageTable().size(); ++slot) EXPECT_NE(nullptr, OptionPageTable()[slot]) << slot;
    EXPECT_EQ((std::vector<std::string>{"Preview", "Tasking", "Video", "Audio", "Container", "Picture", "Sound",
                                        "Demultiplexing", "Time", "Subtitle", "AviSynth", "Streaming"}),
              shown);
    auto* sub = dynamic_cast<CTabStrip*>(main_->GetItem(MainSubTabs));
    ASSERT_EQ(1, sub->GetTabCount());
    EXPECT_EQ("Summary", sub->GetTabText(0));
    ASSERT_NE(nullptr, main_->subPage);
    const std::vector<std::string> lines = TreeLines(main_->subPage->GetItem(SummaryTree));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Target format", lines.front());
    // The slots run from 0 to 11, so 12 is the first number past the end; either side of the range
    // gives null and not a page.
    EXPECT_EQ(nullptr, CreateOptionTab(12));
    EXPECT_EQ(nullptr, CreateOptionTab(-1));
    // Closing also empties the table, so a page pointer taken from it must not be kept across
    // Close.
    Close();
    for (COptionTab* page : OptionPageTable()) EXPECT_EQ(nullptr, page) << "the pages go with the window";
}

// Twelve tabs are wider than the page area: the user scrolls the row with its arrows.
TEST_F(MainWindowGuiTest, TabsPastTheStripsEndAreReachedThroughItsArrows) {
    auto* pages = dynamic_cast<CTabStrip*>(main_->GetItem(MainOptionTabs));
    // The simulated mouse works in screen coordinates, so the strip has to be on the screen before
    // anything is clicked.
    ASSERT_TRUE(PumpUntil([pages] { return pages->IsShownOnScreen(); }));
    PumpFor(100);
    const int last = pages->GetTabCount() - 1;
    ASSERT_FALSE(pages->RightArrowRect().IsEmpty()) << "the row does not fit";
    // The arrows cover the end of the strip, so a tab that reaches the left arrow counts as hidden
    // even if part of it lies inside the strip.
    EXPECT_GE(pages->TabRect(last).GetRight(), pages->LeftArrowRect().x) << "the last tab is out of view";
    // Clicks the middle of a rectangle with a simulated mouse, so the strip's own hit testing is
    // part of the test, and then pumps so that the click is handled before the next check.
    auto click = [pages](const wxRect& r) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(pages->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
        mouse.MouseClick();
        PumpFor(100);
    };
    // At most one click per tab: if the arrow did nothing, the loop would still end and the ASSERT
    // below would fail.
    for (int n = 0; n < last && pages->TabRect(last).GetRight() >= pages->LeftArrowRect().x; ++n)
        click(pages->RightArrowRect());
    ASSERT_LT(pages->TabRect(last).GetRight(), pages->LeftArrowRect().x) << "scrolled into view";
    const int scrolled = pages->GetFirstShown();
    EXPECT_GT(scrolled, 0);
    click(pages->RightArrowRect());
    EXPECT_EQ(scrolled, pages->GetFirstShown()) << "no further than the last tab";
    click(pages->TabRect(last));
    EXPECT_EQ(last, pages->GetSelection());
    // Slot 11 is the last page, the one that belongs to the tab just clicked.
    COptionTab* streaming = OptionPageTable()[11];
    EXPECT_TRUE(PumpUntil([streaming] { return streaming->hwnd->IsShown(); })) << "its page is shown";
    click(pages->LeftArrowRect());
    EXPECT_EQ(scrolled - 1, pages->GetFirstShown());
    main_->ShowOptionPage(0);
    EXPECT_EQ(0, pages->GetFirstShown()) << "a page chosen from code brings its tab into view";
}

TEST_F(MainWindowGuiTest, ThePreviewPageStoresAndShowsTheInterval) {
    auto* page = dynamic_cast<CDlgPreview*>(OptionPageTable()[0]);
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, PreviewPanel());
    PumpFor(300);
    // The combo shows the number with its unit, while the preference holds the bare number. This
    // must hold both when the page opens and after a full refresh.
    EXPECT_EQ(std::to_string(GetPrefInt("overall.preview.interval")) + " ms", page->GetItemText(PreviewIntervalCombo))
        << "the interval as the page opens";
    main_->Refresh(3);
    PumpFor(300);
    EXPECT_EQ(std::to_string(GetPrefInt("overall.preview.interval")) + " ms", page->GetItemText(PreviewIntervalCombo))
        << "the interval after a refresh";
    // Entry 4 of the list stands for 500 ms; the handler turns the selection into the number to
    // store.
    page->SetCurSel(PreviewIntervalCombo, 4);
    page->OnSelChange(PreviewIntervalCombo, CodeSelChange, page->GetItem(PreviewIntervalCombo));
    EXPECT_EQ(500, GetPrefInt("overall.preview.interval"));
    // Typed text needs no unit, and changing the text is enough to store it: no handler is called
    // by hand here.
    page->SetItemText(PreviewIntervalCombo, "300");
    EXPECT_EQ(300, GetPrefInt("overall.preview.interval"));
    EditMarker() = EditMarkerState{page->hwnd, PreviewModeCombo};  // another control is being edited
    // As the marker names the mode combo, the interval combo may be rewritten, and the typed "300"
    // becomes "300 ms".
    page->UpdateControls();
    EXPECT_EQ("300 ms", page->GetItemText(PreviewIntervalCombo));
    // An interval of 0 is shown as the first entry, "None", and not as "0 ms".
    SetPrefInt("overall.preview.interval", 0);
    page->UpdateControls();
    EXPECT_EQ(0, page->GetCurSel(PreviewIntervalCombo));
    EXPECT_EQ("None", page->GetItemText(PreviewIntervalCombo));
}

// At file scope because the stopper is a lambda without captures; the test sets it to 0 first, as
// the value outlives a run.
int g_stops = 0;

TEST_F(MainWindowGuiTest, ThePreviewModeHidesThePanelAndStopsTheFramePreview) {
    auto* page = dynamic_cast<CDlgPreview*>(OptionPageTable()[0]);
    ASSERT_NE(nullptr, page);
    g_stops = 0;
    SetFramePreviewStopper([] { ++g_stops; });
    // Mode 3 hides the panel and mode 1 brings it back, here through UpdateControls reading the
    // preference.
    SetPrefInt("overall.preview.mode", 3);
    page->UpdateControls();
    EXPECT_FALSE(PreviewPanel()->IsShown());
    SetPrefInt("overall.preview.mode", 1);
    page->UpdateControls();
    EXPECT_TRUE(PreviewPanel()->IsShown());
    page->SetCurSel(PreviewModeCombo, 2);
    page->OnSelChange(PreviewModeCombo, CodeSelChange, page->GetItem(PreviewModeCombo));
    EXPECT_EQ(2, GetPrefInt("overall.preview.mode"));
    // One stop in all, over the two updates and the choice made in the combo.
    EXPECT_EQ(1, g_stops);
}

TEST_F(MainWindowGuiTest, APresetThatCannotBeLoadedChangesNothing) {
    const std::string good = home_.file("good.xml"), other = home_.file("page.xml"), cut = home_.file("cut.xml");
    // The three bad files are one that does not exist, one with a foreign root element and one
    // that breaks off. The last two hold a complete bitrate node, so a loader that applied nodes
    // while reading would already have set 2000.
    ASSERT_TRUE(WriteFile(good, "<VelquarionPrefs><node key=\"overall.video.bitrate\">2000</node></VelquarionPrefs>"));
    ASSERT_TRUE(WriteFile(other, "<html><node key=\"overall.video.bitrate\">2000</node></html>"));
    ASSERT_TRUE(WriteFile(cut, "<VelquarionPrefs><node key=\"overall.video.bitrate\">2000</node><node key=\"overall"));
    SetPrefInt("overall.video.bitrate", 1234);
    // A second value that no file mentions: it would fall back to its default if the loader
    // reverted the settings before it knew the file was good.
    SetPrefInt("videofilter.scale.width", 352);
    for (const std::string& path : {home_.file("missing.xml"), other, cut}) {
        EXPECT_FALSE(main_->LoadXmlFile(path.c_str())) << path;
        EXPECT_EQ(1234, GetPrefInt("overall.video.bitrate")) << path;
        EXPECT_EQ(352, GetPrefInt("videofilter.scale.width")) << "nothing was reverted for " << path;
    }
    EXPECT_TRUE(main_->LoadXmlFile(good.c_str()));
    EXPECT_EQ(2000, GetPrefInt("overall.video.bitrate"));
    EXPECT_EQ("Preset loaded", StatusText(0));
}

TEST_F(MainWindowGuiTest, TaskModeThreeShowsItsBoxAndModeFiveStartsTheStreamingServer) {
    std::string title;
    int closed = 0;
    {
        Later later;
        // The box is modal and blocks OnSelChanged below, so the code that reads its title and
        // closes it has to be scheduled beforehand and runs from inside the box's own loop.
        later.Run(300, [&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal())
                    title = dialog->GetTitle().utf8_str();
            closed = CloseModalDialogs();
        });
        SetPrefInt("overall.task.mode", 3);
        main_->OnSelChanged(MainTaskMode);
    }
    // Exactly one box was open; 0 would mean that the mode showed none within the 300 ms.
    EXPECT_EQ(1, closed);
    EXPECT_EQ("Information", title);
    EXPECT_EQ(3, GetPrefInt("overall.task.mode")) << "the mode stays as chosen";
    EXPECT_EQ(3, AppHost().taskMode);

    // The hooks connect the engine to the web server, so they are installed before the mode that
    // starts it is chosen.
    InstallWebServerHooks();
    const int port = FreePort();
    SetPrefInt("overall.streaming.port", port);
    SetPrefString("overall.streaming.cacheDir", home_.file("cache").c_str());
    SetPrefInt("overall.task.mode", 5);
    main_->OnSelChanged(MainTaskMode);
    // Choosing the streaming mode also sets the encoding speed to 1.
    EXPECT_FLOAT_EQ(1.0f, GetPrefFloat("overall.generic.encodingSpeed"));
    RawHttpClient client(port);
    EXPECT_TRUE(client.connected()) << "the streaming server answers on 127.0.0.1:" << port;
    // The server is stopped here, before TearDown detaches the engine host.
    DestroyStreamingServer();
}

// Mode 3 has no layout of its own in this window: ApplyUiMode leaves the mode and a rebuild flag
// in the start-up state and closes. The window object itself stays until TearDown, with a null
// hwnd.
TEST_F(MainWindowGuiTest, ModeThreeClosesTheWindowSoThatStartUpBuildsTheDropBox) {
    SetPrefInt("overall.ui.mode", 3);
    main_->ApplyUiMode();
    PumpFor(50);
    EXPECT_TRUE(TheStartup().rebuild);
    EXPECT_EQ(3, TheStartup().uiMode);
    EXPECT_EQ(nullptr, main_->hwnd) << "the window closed";
    DiscardQuitMessage();
}

// The second and third items are nested in the first, which makes them its alternatives and not
// rows of their own. With the plain item that gives two rows, as the last item has no title.
constexpr const char* kNewsFeed =
    "<rss><channel name=\"News\">"
    "<item><title>First</title><description>About the first</description>"
    "<item><title>Second</title></item><item><title>Third</title></item></item>"
    "<item><title>Plain</title><pubDate>Today</pubDate><link>http://127.0.0.1/plain</link></item>"
    "<item><link>http://127.0.0.1/untitled</link><comments>x</comments></item>"
    "</channel></rss>";

TEST_F(MainWindowGuiTest, AlternativesShowInTurnAndTipsOutliveTheFeed) {
    ASSERT_TRUE(TheFeed().Parse(kNewsFeed, "fixture"));
    main_->RefreshRssTabs(-1);
    std::vector<std::string> firsts;
    for (int second : {0, 1, 2, 3}) {
        // The clock is replaced so that the turn is known: the alternative shown is the second
        // modulo 3, so 0, 1, 2, 3 give First, Second, Third and First again.
        main_->clockSeconds = [second] { return second; };
        main_->ShowNewsChannel(0);
        std::vector<std::string> lines = TreeLines(main_->newsTree);
        ASSERT_EQ(2u, lines.size()) << "the item without a title shows nothing";
        // The publication date goes in brackets before the title; items without one show the title
        // alone.
        EXPECT_EQ("[Today] Plain", lines[1]);
        firsts.push_back(lines[0]);
    }
    EXPECT_EQ((std::vector<std::string>{"First", "Second", "Third", "First"}), firsts);
    // Back to second 0, so that the first row is "First" again and its description is the tip to
    // expect.
    main_->clockSeconds = [] { return 0; };
    main_->ShowNewsChannel(0);
    auto* tree = dynamic_cast<wxTreeCtrl*>(main_->newsTree);
    wxTreeItemIdValue cookie;
    wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
    TheFeed().Clear();  // the items keep their own copies
    // The request a tree sends when the mouse rests on an item, built by hand; the handler writes
    // its answer into the empty last field.
    TreeNotify notify{{main_->newsTree, MainNewsTree, NotifyTreeGetInfoTip}, first.GetID(), false, {}};
    EXPECT_TRUE(main_->OnNotify(&notify.header));
    EXPECT_EQ("About the first", notify.tip);
}

TEST_F(MainWindowGuiTest, TheExpertViewsCutTheLogWhereACharacterBeginsAndShowNoScriptWithoutATask) {
    SetPrefInt("overall.ui.mode", 2);
    main_->ApplyUiMode();
    SetPrefInt("overall.ui.expertView", 0);
    main_->ShowExpertView();
    std::string log;
    for (int n = 0; n < 6000; ++n) log += "\xE2\x82\xAC";  // 18000 bytes of three-byte characters
    main_->ShowLog(log.c_str());
    const std::string shown(dynamic_cast<wxTextCtrl*>(main_->logEdit)->GetValue().utf8_str());
    // The last 16384 bytes would begin inside a character: the view begins with the next one.
    EXPECT_EQ(log.substr(1617), shown);
    SetPrefInt("overall.ui.expertView", 3);
    main_->ShowExpertView();
    // The same edit control serves both views, so the log shown before has to be gone when there
    // is no script to show.
    EXPECT_EQ("", main_->GetItemText(MainLogEdit));
    EXPECT_EQ(3, dynamic_cast<CTabStrip*>(main_->GetItem(MainExpertTabs))->GetSelection());
}

TEST_F(MainWindowGuiTest, ChoosingATabReachesTheWindowAsANotification) {
    SetPrefInt("overall.ui.mode", 2);
    main_->ApplyUiMode();
    auto* expert = dynamic_cast<CTabStrip*>(main_->GetItem(MainExpertTabs));
    ASSERT_EQ(4, expert->GetTabCount());
    // The strip changes neither the preference nor the window's member by itself in this test's
    // terms: both are checked to show that the notification arrived and was acted on.
    expert->ChooseTab(2);
    EXPECT_EQ(2, GetPrefInt("overall.ui.expertView"));
    EXPECT_EQ(2, main_->expertView);
    ASSERT_TRUE(TheFeed().Parse("<rss><channel name=\"One\"><item><title>a</title></item></channel>"
                                "<channel name=\"Two\"><item><title>b</title></item></channel></rss>",
                                "fixture"));
    main_->RefreshRssTabs(-1);
    // The news strip takes the same route: tab 1 is the second channel, and the tree then lists
    // that channel's items only.
    dynamic_cast<CTabStrip*>(main_->GetItem(MainNewsTabs))->ChooseTab(1);
    EXPECT_EQ(1, main_->rssTab);
    EXPECT_EQ(std::vector<std::string>{"b"}, TreeLines(main_->newsTree));
}

TEST_F(MainWindowGuiTest, WithoutChannelsTheStripSaysSo) {
    // An empty feed still gets one tab, as a placeholder for the message.
    auto* strip = dynamic_cast<CTabStrip*>(main_->GetItem(MainNewsTabs));
    ASSERT_EQ(1, strip->GetTabCount());
    EXPECT_EQ("No news", strip->GetTabText(0));
}

TEST_F(MainWindowGuiTest, AnExternalTabIsFetchedAndAnEmptyReplyLeavesTheTreeEmpty) {
    LoopbackHttpServer server;
    // Wraps a body in an otherwise default reply, so that the routes differ only in the text they
    // serve.
    auto reply = [](std::string body) {
        CannedReply canned;
        canned.body = std::move(body);
        return canned;
    };
    server.Route("/far.xml", reply("<rss><channel name=\"Far\"><item><title>From afar</title></item></channel></rss>"));
    server.Route("/empty.xml", reply(""));
    // Breaks off inside a title, so the reply arrives in full but cannot be parsed.
    server.Route("/broken.xml", reply("<rss><channel><item><title>cut"));
    const std::string feed = std::string("<rss><channel name=\"News\"><item><title>Home</title></item></channel>") +
                             "<external id=\"a\" name=\"Far away\"><link>" + server.url("/far.xml") + "</link></external>" +
                             "<ext id=\"b\" name=\"Silent\"><link>" + server.url("/empty.xml") + "</link></ext>" +
                             "<ext id=\"c\" name=\"Broken\"><link>" + server.url("/broken.xml") + "</link></ext></rss>";
    ASSERT_TRUE(TheFeed().Parse(feed, "fixture"));
    main_->RefreshRssTabs(-1);
    auto* strip = dynamic_cast<CTabStrip*>(main_->GetItem(MainNewsTabs));
    // One channel of the feed itself plus three external entries, as both spellings of the tag,
    // external and ext, are accepted.
    ASSERT_EQ(4, strip->GetTabCount());
    // The tab keeps the name given in the feed, "Far away", and not the name "Far" of the channel
    // behind the link.
    EXPECT_EQ("Far away", strip->GetTabText(1));
    main_->ShowNewsChannel(1);
    // The reply is taken in through the event loop, so the tree has to be awaited and cannot be
    // read straight after the call.
    ASSERT_TRUE(PumpUntil([&] { return TreeLines(main_->newsTree) == std::vector<std::string>{"From afar"}; }));
    EXPECT_TRUE(strip->IsEnabled());
    for (int tab : {2, 3}) {
        main_->ShowNewsChannel(tab);
        // An empty tree alone could also be seen before the reply has come; the enabled strip is
        // what shows that the fetch is over. A broken reply ends the same way as an empty one,
        // with the strip usable again.
        ASSERT_TRUE(PumpUntil([&] { return strip->IsEnabled() && TreeLines(main_->newsTree).empty(); })) << tab;
    }
}

}  // namespace
