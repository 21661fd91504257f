// The picture page and its sub-pages on the virtual display, in the real main
// window with its task list: the texts typed or picked, the frame-rate box's
// three states and the sub-pages' hooks.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/cropper.h"
#include "gui/dlg_main.h"
#include "gui/dlg_picture.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/option_pages.h"
#include "gui/picture_sub_pages.h"
#include "gui/resource_ids.h"
#include "gui/tab_strip.h"
#include "gui/tool_windows.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/listbox.h>

#include <memory>
#include <string>

namespace {

using gui_test::PumpFor;

// The same index opens the page through ShowOptionPage and fetches its object from
// OptionPageTable. If the pages are reordered, this number has to follow, or the cast in SetUp
// gives null.
constexpr int kPicturePage = 5;

// Fixture that loads the default preset and builds a main window with the picture page open for
// each test. The tests set a control and then call the page's handler themselves, so the page's
// reaction runs inside the call and its results can be read on the next line.
class PicturePageGuiTest : public shell_test::ShellTest {
protected:
    // The defaults go in before the window is created, so the pages are built on known preferences
    // rather than on what an earlier test stored. An ASSERT that fails in SetUp makes googletest
    // skip the test body, so no test runs on a half-built window.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        SetPrefInt("overall.ui.mode", 1);
        InstallTaskList();
        main_ = std::make_unique<CDlgMain>();
        ASSERT_TRUE(main_->CreateMainWindow());
        SetMainWindow(main_.get());
        main_->hwnd->Show();
        main_->ShowOptionPage(kPicturePage);
        // -1 is none of the sub-page indices 0 to 4 and so ends on the effects page, which the
        // first test finds in main_->subPage without choosing one itself.
        main_->CreateSubPage(-1);
        page_ = dynamic_cast<CDlgPicture*>(OptionPageTable()[kPicturePage]);
        // The cast gives null if the table holds another kind of page at this index. Stopping here
        // keeps the tests from dereferencing a null page_.
        ASSERT_NE(nullptr, page_);
    }
    // The window is destroyed while the engine state and host are still set, and events are pumped
    // for a moment before those go too. Resetting the task table drops the tasks that AddTask
    // queued, so the next test starts with row 0 free.
    void TearDown() override {
        main_->Destroy();
        SetMainWindow(nullptr);
        main_.reset();
        PumpFor(50);
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    // A queued task whose first video stream is width by height (no probe runs for it).
    Task* AddTask(const char* path, int width, int height) {
        // The task is filled before it is appended, and Refill comes last because the list needs
        // its row before a test can select it. The returned pointer is for looking at the task's
        // fields; the queue keeps the task, so callers must not delete it.
        Task* task = AllocTask(path);
        VideoStreamInfo stream;
        stream.width = width;
        stream.height = height;
        task->videoStreams.push_back(stream);
        task->flags |= TaskHasStreams;
        AppendTask(task);
        TheFileList().Refill();
        return task;
    }
    // The selection has to be set before the handler runs, because OnSelChange is handed the id, a
    // code and the control, but not the chosen index.
    void Pick(int id, int index) {
        page_->SetCurSel(id, index);
        page_->OnSelChange(id, CodeSelChange, page_->GetItem(id));
    }
    // As in Pick, the text goes into the control first and the handler is then called by hand. The
    // handler may rewrite the text: typing "640x" leaves "640x360" in the size box.
    void Type(int id, const char* text) {
        page_->SetItemText(id, text);
        page_->OnEditChange(id, 0x300, page_->GetItem(id));
    }
    // The cast to the wxWidgets type is needed for Set3StateValue and Get3StateValue, since a
    // plain checked flag cannot express the third state.
    wxCheckBox* RateBox() { return dynamic_cast<wxCheckBox*>(page_->GetItem(PictureFrameRateCheck)); }

    std::unique_ptr<CDlgMain> main_;
    // Borrowed from OptionPageTable, unlike main_, which the fixture owns and resets in TearDown.
    CDlgPicture* page_ = nullptr;
};

TEST_F(PicturePageGuiTest, ThePageHasItsTabAndItsFiveSubPages) {
    auto* pages = dynamic_cast<CTabStrip*>(main_->GetItem(MainOptionTabs));
    bool found = false;
    // The tab is looked up by its text and not by position, so the test holds wherever the tab
    // stands in the strip.
    for (int n = 0; n < pages->GetTabCount(); ++n) found = found || pages->GetTabText(n) == "Picture";
    EXPECT_TRUE(found);
    auto* sub = dynamic_cast<CTabStrip*>(main_->GetItem(MainSubTabs));
    // An ASSERT and not an EXPECT, because the lines below read tabs 0 and 4, which exist only if
    // the count is right.
    ASSERT_EQ(5, sub->GetTabCount());
    EXPECT_EQ("Effects", sub->GetTabText(0));
    EXPECT_EQ("Logo removal", sub->GetTabText(4));
    EXPECT_NE(nullptr, dynamic_cast<CDlgEffects*>(main_->subPage));
    main_->CreateSubPage(1);
    EXPECT_NE(nullptr, dynamic_cast<CDlgScale*>(main_->subPage));
    main_->CreateSubPage(4);
    EXPECT_NE(nullptr, dynamic_cast<CDlgDelogo*>(main_->subPage));
    main_->CreateSubPage(9);
    EXPECT_NE(nullptr, dynamic_cast<CDlgEffects*>(main_->subPage)) << "any other index is the effects page";
}

// The rows build on each other: the first three are accepted, and the last three must leave the
// 25/1 of the third row in place. 29.97 is stored as 30000/1001, about 29.97003, and 10/0 is
// refused for its zero denominator. Moving a row changes what the refused ones have to expect.
TEST_F(PicturePageGuiTest, FrameRateTextsStoreTheirFractionAndBadOnesChangeNothing) {
    struct Case {
        const char* text;
        int fps, scale;
    } cases[] = {
        {"29.97", 30000, 1001}, {"30000/1001", 30000, 1001}, {"25", 25, 1},
        {"abc", 25, 1},         {"10/0", 25, 1},             {"original", 25, 1},
    };
    for (const Case& c : cases) {
        Type(PictureFrameRateCombo, c.text);
        EXPECT_EQ(c.fps, GetPrefInt("videofilter.frame.fps")) << c.text;
        EXPECT_EQ(c.scale, GetPrefInt("videofilter.frame.fpsScale")) << c.text;
    }
}

// Index 0 of this list is a real rate, stored as 10/1, so picking it must not be taken for
// switching the filter off. The filter is set to 1 beforehand so that a handler clearing it would
// show.
TEST_F(PicturePageGuiTest, PickingTheFirstRatePresetLeavesTheRateFilterOn) {
    SetPrefInt("videofilter.frame.enabled", 1);
    page_->UpdateControls();
    Pick(PictureFrameRateCombo, 0);
    EXPECT_EQ(1, GetPrefInt("videofilter.frame.enabled"));
    EXPECT_EQ(10, GetPrefInt("videofilter.frame.fps"));
    EXPECT_EQ(1, GetPrefInt("videofilter.frame.fpsScale"));
}

// With no task in the list there is nothing to hold a rate of its own, so the handler puts the box
// back to unchecked and stores 0. The preference starts at 1, which means the 0 can only come from
// the handler.
TEST_F(PicturePageGuiTest, TheThirdRateStateWithoutATaskFallsBackToOff) {
    SetPrefInt("videofilter.frame.enabled", 1);
    RateBox()->Set3StateValue(wxCHK_UNDETERMINED);
    page_->OnClicked(PictureFrameRateCheck, 0, RateBox());
    EXPECT_EQ(wxCHK_UNCHECKED, RateBox()->Get3StateValue());
    EXPECT_EQ(0, GetPrefInt("videofilter.frame.enabled"));
    EXPECT_FALSE(page_->perTaskFrameRate);
}

// Once the third state is accepted, typed rates go to fpsNum and fpsDen of the selected task and
// the shared preference stays as it was. The row must be selected before the click, or the box
// falls back to off as in the test above.
TEST_F(PicturePageGuiTest, TheThirdRateStateSendsRatesToTheTask) {
    Task* task = AddTask("/media/a.mp4", 640, 480);
    TheFileList().SelectRow(0, true);
    RateBox()->Set3StateValue(wxCHK_UNDETERMINED);
    page_->OnClicked(PictureFrameRateCheck, 0, RateBox());
    ASSERT_TRUE(page_->perTaskFrameRate);
    // Read after the click, so that the comparison at the end covers just the typing.
    const int prefFps = GetPrefInt("videofilter.frame.fps");
    Type(PictureFrameRateCombo, "24000/1001");
    EXPECT_EQ(24000u, task->fpsNum);
    EXPECT_EQ(1001u, task->fpsDen);
    EXPECT_EQ(prefFps, GetPrefInt("videofilter.frame.fps"));
}

// A width with nothing after the separator gets its height from the ratio: 640 * 9 / 16 = 360. For
// 635 the result is 357, cut to 352 = 44 * 8, while the width stays 635. For 4 it is 2, which is
// under 8, so nothing is stored. Refused texts stay in the box and the preferences keep the 1280
// and 720 of the last good row.
TEST_F(PicturePageGuiTest, SizeTextsAndTheDerivedHeight) {
    SetPrefInt("overall.video.ar", 2);
    SetPrefInt("overall.video.arNum", 16);
    SetPrefInt("overall.video.arDen", 9);
    // With this box checked the size goes to the preferences that the loop reads. Unchecked, it
    // goes to the selected tasks, as the next test shows.
    page_->SetCheck(PictureGlobalCheck, true);
    struct Case {
        const char* text;
        const char* shown;  // the combo's text afterwards
        int width, height;
    } cases[] = {
        {"640x", "640x360", 640, 360},
        {"635x", "635x352", 635, 352},  // 357 down to a multiple of 8
        {"720X576", "720X576", 720, 576},
        {"1280:720", "1280:720", 1280, 720},
        {"x480", "x480", 1280, 720},
        {"wide", "wide", 1280, 720},
        {"4x", "4x", 1280, 720},  // a derived height below 8
    };
    for (const Case& c : cases) {
        Type(PictureSizeCombo, c.text);
        EXPECT_EQ(c.shown, page_->GetItemText(PictureSizeCombo)) << c.text;
        EXPECT_EQ(c.width, GetPrefInt("videofilter.scale.width")) << c.text;
        EXPECT_EQ(c.height, GetPrefInt("videofilter.scale.height")) << c.text;
    }
}

TEST_F(PicturePageGuiTest, TaskSizesGoOnlyToSelectedTasksAndAFailedProbeDerivesNothing) {
    Task* task = AddTask("/media/a.mp4", 0, 0);  // its probe found no size
    // A row may already be selected after the refill, so the selection is cleared by hand to get
    // the case where no task may change.
    for (int row = 0; row < TheFileList().RowCount(); ++row) TheFileList().SelectRow(row, false);
    page_->SetCheck(PictureGlobalCheck, false);
    Type(PictureSizeCombo, "720x576");
    EXPECT_EQ(0u, task->flags & TaskOwnGeometry) << "no row selected";
    TheFileList().SelectRow(0, true);
    // With 0 here the ratio comes from the task's own stream and not from arNum and arDen. That
    // stream is 0 by 0, so no height can be worked out and "640x" must leave the task alone;
    // "720x576" needs no ratio and is stored.
    SetPrefInt("overall.video.ar", 0);
    Type(PictureSizeCombo, "640x");
    EXPECT_EQ(0u, task->flags & TaskOwnGeometry) << "the stream's width is 0";
    EXPECT_EQ(0, task->targetHeight);
    Type(PictureSizeCombo, "720x576");
    EXPECT_NE(0u, task->flags & TaskOwnGeometry);
    EXPECT_EQ(720, task->targetWidth);
    EXPECT_EQ(576, task->targetHeight);
}

// The height comes from the stream's own shape: 360 * 400 / 720 = 200, which is already a multiple
// of 8 and so is not cut further. No row is selected by the test; being the focused task is enough
// for the ratio.
TEST_F(PicturePageGuiTest, TheDerivedHeightFollowsTheFocusedTasksStream) {
    AddTask("/media/a.mp4", 720, 400);
    page_->SetCheck(PictureGlobalCheck, true);
    SetPrefInt("overall.video.ar", 0);
    Type(PictureSizeCombo, "360x");
    EXPECT_EQ("360x200", page_->GetItemText(PictureSizeCombo));
    EXPECT_EQ(200, GetPrefInt("videofilter.scale.height"));
}

// The text reads left:top:width:height. For a 640 by 480 source, "0:85:720:400" is cut to a width
// of 640 - 0 = 640 and a height of 480 - 85 = 395. The two malformed texts after it must leave
// these four values unchanged.
TEST_F(PicturePageGuiTest, CropTextsGoToTheFocusedTaskCutToTheSource) {
    Task* task = AddTask("/media/a.mp4", 640, 480);
    // With no row selected the crop still reaches the task, unlike the sizes, which need a
    // selected row.
    for (int row = 0; row < TheFileList().RowCount(); ++row) TheFileList().SelectRow(row, false);
    SetPrefInt("videofilter.crop.mode", 0);
    struct Case {
        const char* text;
        // The task's crop fields are compared as unsigned, so a left of -8 is expected as its
        // wrapped 32-bit value. With negative offsets the size is not cut: 720 stays although the
        // source is 640 wide.
        uint32_t left, top, width, height;
    } cases[] = {
        {"8:0:8:0", 8, 0, 8, 0},
        {"0:85:720:400", 0, 85, 640, 395},  // past the right and bottom edges
        {"1:2:3", 0, 85, 640, 395},         // a missing ':'
        {"a:b:c:d", 0, 85, 640, 395},
        {"-8:-4:720:400", static_cast<uint32_t>(-8), static_cast<uint32_t>(-4), 720, 400},  // borders stay
    };
    for (const Case& c : cases) {
        Type(PictureCropCombo, c.text);
        EXPECT_EQ(c.left, task->cropLeft) << c.text;
        EXPECT_EQ(c.top, task->cropTop) << c.text;
        EXPECT_EQ(c.width, task->cropWidth) << c.text;
        EXPECT_EQ(c.height, task->cropHeight) << c.text;
    }
    // The mode was set to 0 before the loop, so the 1 shows that typing a crop text also switches
    // the mode to cropping by hand.
    EXPECT_EQ(1, GetPrefInt("videofilter.crop.mode"));
}

TEST_F(PicturePageGuiTest, CropModePicksStoreTheModeAndTheManualOneOpensTheCropWindow) {
    // Sets up the opener through which picking the manual mode reaches the crop window. It is
    // taken out again at the end of the test so that later tests start without one.
    InstallToolWindows();
    AddTask("/nonexistent/a.avi", 640, 480);
    TheFileList().SelectRow(0, true);
    struct Case {
        int index;
        int arBefore, arAfter, adjustAfter;
        bool cropWindow;
    } cases[] = {
        {0, 0, 0, 2, false},  // no cropping keeps the scale's adjustment
        {2, 0, 1, 0, false},  // cropping to fit needs an aspect ratio other than the source's
        {2, 2, 2, 0, false},
        {1, 0, 0, 0, true},   // by hand: the crop window opens on the current task
    };
    for (const Case& c : cases) {
        // Both preferences are set anew for each row, because the pick itself may change them:
        // mode 2 turns a ratio setting of 0 into 1 but leaves a 2 alone, and modes 1 and 2 both
        // clear the adjustment.
        SetPrefInt("overall.video.ar", c.arBefore);
        SetPrefInt("videofilter.scale.adjust", 2);
        Pick(PictureCropCombo, c.index);
        EXPECT_EQ(c.index, GetPrefInt("videofilter.crop.mode")) << c.index;
        EXPECT_EQ(c.arAfter, GetPrefInt("overall.video.ar")) << c.index;
        EXPECT_EQ(c.adjustAfter, GetPrefInt("videofilter.scale.adjust")) << c.index;
        EXPECT_EQ(c.cropWindow, TheCropper().hwnd != nullptr) << c.index;
        // The crop window is closed through its own OK handler and given time to go, so it does
        // not outlive the main window that TearDown destroys.
        if (TheCropper().hwnd) TheCropper().OnClicked(IdOk, CodeClicked, nullptr);
        PumpFor(50);
    }
    SetToolWindowOpeners(nullptr, nullptr);
}

TEST_F(PicturePageGuiTest, TheThirdFilterStageIsRefusedWithAMessage) {
    std::string told;
    gui_test::Later later;
    // The message box is modal, so Pick does not return until it is closed. This callback has to
    // be scheduled before the pick; it finds the open box, keeps its text and ends it.
    later.Run(300, [&told] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                told = box->GetMessage().utf8_string();
                box->EndModal(wxID_OK);
            }
    });
    Pick(PictureFilterStageList, 2);
    EXPECT_EQ("Unsupported feature in 64-bit version", told);
    // Cleared so that the text of the first pick is not still there when the last check expects
    // none.
    told.clear();
    Pick(PictureFilterStageList, 1);
    PumpFor(500);
    EXPECT_EQ("", told) << "the other stages are taken without a word";
}

// A decimal ratio is stored as a reduced fraction: 2.35 = 235/100 = 47/20. The last two rows, a
// zero denominator and a word, must leave that 47/20 as it is.
TEST_F(PicturePageGuiTest, AspectTextsStoreTheirFraction) {
    SetPrefInt("overall.video.ar", 2);
    struct Case {
        const char* text;
        int num, den;
    } cases[] = {
        {"16:9", 16, 9}, {"4/3", 4, 3}, {"2.35", 47, 20}, {"4:0", 47, 20}, {"wide", 47, 20},
    };
    for (const Case& c : cases) {
        Type(PictureAspectCombo, c.text);
        EXPECT_EQ(c.num, GetPrefInt("overall.video.arNum")) << c.text;
        EXPECT_EQ(c.den, GetPrefInt("overall.video.arDen")) << c.text;
    }
    // Setting 0 does not use a typed ratio, so the box must be disabled. The preference is written
    // directly here, and UpdateControls is what carries it over to the control.
    SetPrefInt("overall.video.ar", 0);
    page_->UpdateControls();
    EXPECT_FALSE(page_->GetItem(PictureAspectCombo)->IsEnabled());
}

// Boxes 1069 and 1070 share one preference: 1 for the first, 2 for the second and 0 for neither.
// Checking the second therefore has to clear the first, and clearing the second must give 0, not
// go back to 1.
TEST_F(PicturePageGuiTest, TheScalePagesBoxesActAsWidthHeightOrNeither) {
    main_->CreateSubPage(1);
    // Taken after CreateSubPage, since that call puts another page into subPage and an earlier
    // pointer would refer to the old one.
    COptionTab* scale = main_->subPage;
    ASSERT_NE(nullptr, dynamic_cast<CDlgScale*>(scale));
    auto click = [&](int id, bool on) {
        scale->SetCheck(id, on);
        scale->OnClicked(id, 0, scale->GetItem(id));
    };
    click(1069, true);
    EXPECT_EQ(1, GetPrefInt("videofilter.scale.adjust"));
    click(1070, true);
    EXPECT_EQ(2, GetPrefInt("videofilter.scale.adjust"));
    EXPECT_FALSE(scale->IsChecked(1069));
    click(1070, false);
    EXPECT_EQ(0, GetPrefInt("videofilter.scale.adjust"));
}

TEST_F(PicturePageGuiTest, LogoEntriesAreAddedSplitAndSaved) {
    SetPrefString("videofilter.delogo.list", "");
    main_->CreateSubPage(4);
    COptionTab* logo = main_->subPage;
    ASSERT_NE(nullptr, dynamic_cast<CDlgDelogo*>(logo));
    auto* list = dynamic_cast<wxListBox*>(logo->GetItem(1001));
    ASSERT_NE(nullptr, list);
    logo->SetItemText(1084, "10:10:80:40");
    logo->SetItemText(1115, "4");
    logo->SetItemText(1132, "12.000");
    logo->SetItemText(1225, "95.000");
    // Button 1065 joins the four fields into one entry: area, a colon and the value of 1115, then
    // the times as start~end. Entries are separated by '|', and 12.000 is written as 12. When both
    // times are 0 the time part is left out, which gives the shorter second entry.
    logo->OnClicked(1065, 0, logo->GetItem(1065));
    logo->SetItemText(1132, "0.000");
    logo->SetItemText(1225, "0.000");
    logo->OnClicked(1065, 0, logo->GetItem(1065));
    EXPECT_STREQ("10:10:80:40:4 12~95|10:10:80:40:4", GetPrefString("videofilter.delogo.list"));
    list->SetSelection(0);
    // Emptied first, so that the area found below must have been put there by splitting the
    // selected entry.
    logo->SetItemText(1084, "");
    logo->OnSelChange(1001, CodeSelChange, list);
    EXPECT_EQ("10:10:80:40", logo->GetItemText(1084));
    EXPECT_EQ("4", logo->GetItemText(1115));
    EXPECT_EQ("12", logo->GetItemText(1132));
    EXPECT_EQ("95", logo->GetItemText(1225));
    // Button 1024 removes the entry selected above, the first one, and the preference is rewritten
    // with the one that remains.
    logo->OnClicked(1024, 0, logo->GetItem(1024));
    EXPECT_STREQ("10:10:80:40:4", GetPrefString("videofilter.delogo.list"));
    // An area still being typed stores the numbers it has: "10:20:30" sets x, y and w, and h must
    // keep this 7 because no fourth number was given.
    SetPrefInt("videofilter.delogo.h", 7);
    logo->SetItemText(1084, "1:2");
    logo->OnEditChange(1084, 0x300, logo->GetItem(1084));
    logo->SetItemText(1084, "10:20:30");
    logo->OnEditChange(1084, 0x300, logo->GetItem(1084));
    EXPECT_EQ(10, GetPrefInt("videofilter.delogo.x"));
    EXPECT_EQ(20, GetPrefInt("videofilter.delogo.y"));
    EXPECT_EQ(30, GetPrefInt("videofilter.delogo.w"));
    EXPECT_EQ(7, GetPrefInt("videofilter.delogo.h"));
}

// The fields follow the mode preference when UpdateControls runs. Field 1084 is checked in both
// modes, on in 4 and off in 5, so a field stuck in one state fails. Control ids count per page:
// 1084 is the area field on the logo page.
TEST_F(PicturePageGuiTest, TheStackModeEnablesItsFields) {
    main_->CreateSubPage(3);
    COptionTab* stack = main_->subPage;
    ASSERT_NE(nullptr, dynamic_cast<CDlgStack*>(stack));
    SetPrefInt("overall.stack.mode", 4);
    stack->UpdateControls();
    EXPECT_TRUE(stack->GetItem(1084)->IsEnabled());
    EXPECT_TRUE(stack->GetItem(1301)->IsEnabled());
    SetPrefInt("overall.stack.mode", 5);
    stack->UpdateControls();
    EXPECT_FALSE(stack->GetItem(1066)->IsEnabled());
    EXPECT_FALSE(stack->GetItem(1084)->IsEnabled());
}

}  // namespace
