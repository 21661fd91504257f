// The window framework on real toolkit windows: events reach the handlers the
// window model names, closing and ending windows, modal results, control
// helpers and colours.
#include "gui/control_access.h"
#include "gui/cwindow.h"
#include "gui/match_table.h"
#include "gui/resources.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"

#include <gtest/gtest.h>
#include <wx/brush.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;
using gui_test::RealClick;
using gui_test::SendScroll;
using gui_test::TopLevelCount;

// The tests build small dialogs from templates and send them toolkit events, real clicks or window
// messages. Recorder, a CWindow that logs each handler call as text, lets a test compare both the
// calls and their order, and its answer fields steer what the framework does next.
// WindowFrameworkTest opens one modeless dialog per test and checks afterwards that no top-level
// window is left; the plain tests cover modal loops, colours and child windows. Take empties the
// log, so it has to be called between two steps whose calls are to be told apart.
enum : int {
    kRoutingDialog = 900,
    kModalDialog = 901,
    kPageDialog = 902,
    kButton = 1100,
    kChoice = 1101,
    kEdit = 1102,
    kCombo = 1103,
    kSlider = 1104,
    kLabel = 1105,
    kList = 1001,
    // No control in the templates has this id or the next one; they arrive by a menu event and by
    // an accelerator key.
    kCommand = 40020,
    kAcceleratorCommand = 40012,
};

// Holds one control for each kind of event under test, plus the list box used by the helper
// checks.
constexpr ControlTemplate kRoutingControls[] = {
    {.kind = ControlKind::PushButton, .id = kButton, .text = "Go", .x = 10, .y = 10, .width = 50, .height = 14},
    {.kind = ControlKind::DropList, .id = kChoice, .x = 70, .y = 10, .width = 60, .height = 80},
    {.kind = ControlKind::Edit, .id = kEdit, .x = 10, .y = 30, .width = 60, .height = 12},
    {.kind = ControlKind::ComboBox, .id = kCombo, .x = 80, .y = 30, .width = 60, .height = 80},
    {.kind = ControlKind::TrackBar, .id = kSlider, .x = 10, .y = 50, .width = 120, .height = 15},
    {.kind = ControlKind::Static, .id = kLabel, .text = "_prompt_yes", .x = 10, .y = 70, .width = 60, .height = 10},
    {.kind = ControlKind::ListBox, .id = kList, .x = 150, .y = 10, .width = 60, .height = 60},
};
constexpr ControlTemplate kModalControls[] = {
    {.kind = ControlKind::PushButton, .id = IdOk, .text = "OK", .x = 10, .y = 10, .width = 40, .height = 14},
};
// Only the routing dialog is visible by its style. The page has the child style and is created
// inside a parent window, and it shares its button with the modal dialog.
constexpr DialogTemplate kDialogs[] = {
    {.id = kRoutingDialog,
     .style = StylePopup | StyleCaption | StyleSysMenu | StyleVisible,
     .width = 230,
     .height = 90,
     .caption = "_confirm",
     .controls = kRoutingControls},
    {.id = kModalDialog,
     .style = StylePopup | StyleCaption | StyleSysMenu,
     .width = 80,
     .height = 40,
     .controls = kModalControls},
    {.id = kPageDialog, .style = StyleChild, .width = 80, .height = 40, .controls = kModalControls},
};
// Ctrl+D is the only entry; the accelerator test sends exactly this combination.
constexpr AcceleratorEntry kKeys[] = {{AccelControl, 'D', kAcceleratorCommand}};
constexpr AcceleratorTable kAccelerators = {112, kKeys};

CResourceModule& TestModule() {
    static CResourceModule module;
    // The comma expression registers the templates once, when the static is initialised on the
    // first call. That initialisation is thread-safe, which matters because one test calls this
    // from a worker thread.
    static bool added = (module.AddDialogs(kDialogs), true);
    (void)added;
    return module;
}

// Records which handler got what.
class Recorder : public CWindow {
public:
    bool OnClicked(int id, int code, WindowHandle) override {
        Log("OnClicked " + std::to_string(id) + " " + std::to_string(code));
        // False lets the click go on to OnMenuCommand, true ends it here.
        return clickedAnswer;
    }
    bool OnMenuCommand(int id) override {
        Log("OnMenuCommand " + std::to_string(id));
        return true;
    }
    bool OnSelChange(int id, int code, WindowHandle) override {
        Log("OnSelChange " + std::to_string(id) + " " + std::to_string(code));
        return true;
    }
    bool OnEditChange(int id, int code, WindowHandle) override {
        Log("OnEditChange " + std::to_string(id) + " " + std::to_string(code));
        return true;
    }
    bool OnScroll(int id, int code) override {
        Log("OnScroll " + std::to_string(id) + " " + std::to_string(code));
        return true;
    }
    bool OnClose() override {
        Log("OnClose");
        // False refuses the close: the window stays open and bound, and the owner is not told.
        return closeAnswer;
    }
    bool OnChildClosed() override {
        Log("OnChildClosed");
        return true;
    }
    bool OnInitDialog() override {
        Log("OnInitDialog");
        return false;
    }
    // Does not log, so that colour queries cannot disturb the expected call lists. Kinds other
    // than colouredKind get no brush.
    Brush OnCtlColor(wxDC*, int kind) override { return kind == colouredKind ? wxBLACK_BRUSH : nullptr; }

    void Log(const std::string& call) { calls.push_back(call); }
    // Returns the calls since the last Take and leaves the log empty.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    bool clickedAnswer = false;
    bool closeAnswer = true;
    int colouredKind = 0;
};

template <typename T>
T* Control(CWindow& window, int id) {
    // Gives nullptr when the control is of another class, so T must match what the template's kind
    // creates.
    return dynamic_cast<T*>(window.GetItem(id));
}

class WindowFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the dialog exists, so that the teardown can wait for exactly this number
        // again.
        topLevelBefore = TopLevelCount();
        ASSERT_NE(nullptr, dialog.CreateDialog(&TestModule(), kRoutingDialog, nullptr));
        // Drops the calls logged while the dialog was created, so that each test starts with an
        // empty log.
        dialog.Take();
    }
    void TearDown() override {
        dialog.Destroy();
        // The toolkit removes a destroyed top-level window only later, from its event loop, so the
        // count has to be polled. Destroy also runs after tests that have already closed the
        // dialog.
        EXPECT_TRUE(PumpUntil([this] { return TopLevelCount() == topLevelBefore; }));
    }

    Recorder dialog;
    size_t topLevelBefore = 0;
};

TEST_F(WindowFrameworkTest, ToolkitEventsReachTheirHandlers) {
    SetWindowAccelerators(dialog.hwnd, &kAccelerators);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // The rows run in order on the same dialog. A menu command passes through OnClicked first and
    // reaches OnMenuCommand because clickedAnswer is false, whereas an accelerator arrives at
    // OnSelChange with code 1. Edit and combo box share OnEditChange and differ in the code, 768
    // against 6.
    const Case cases[] = {
        {"menu command", [&] { wxCommandEvent e(wxEVT_MENU, kCommand); dialog.hwnd->ProcessWindowEvent(e); },
         {"OnClicked 40020 0", "OnMenuCommand 40020"}},
        {"drop-down selection",
         [&] {
             auto* choice = Control<wxChoice>(dialog, kChoice);
             choice->Append("a");
             choice->Append("b");
             choice->SetSelection(1);
             // SetSelection sends no event in wxWidgets, so the selection event is built by hand.
             // SetValue on the text controls below does send one.
             wxCommandEvent e(wxEVT_CHOICE, kChoice);
             e.SetEventObject(choice);
             e.SetInt(1);
             choice->ProcessWindowEvent(e);
         },
         {"OnSelChange 1101 1"}},
        {"typing into an edit", [&] { Control<wxTextCtrl>(dialog, kEdit)->SetValue("abc"); },
         {"OnEditChange 1102 768"}},
        {"typing into a combo box", [&] { Control<wxComboBox>(dialog, kCombo)->SetValue("x"); },
         {"OnEditChange 1103 6"}},
        {"track bar dragged", [&] { SendScroll(Control<wxSlider>(dialog, kSlider), wxEVT_SCROLL_THUMBTRACK, 40); },
         {"OnScroll 1104 5"}},
        {"track bar released", [&] { SendScroll(Control<wxSlider>(dialog, kSlider), wxEVT_SCROLL_CHANGED, 40); },
         {"OnScroll 1104 8"}},
        {"accelerator key",
         [&] {
             // The key is offered as a char hook event sent to the dialog, with the key code and
             // the control state that the table entry asks for.
             wxKeyEvent e(wxEVT_CHAR_HOOK);
             e.m_keyCode = 'D';
             e.m_controlDown = true;
             e.SetEventObject(dialog.hwnd);
             dialog.hwnd->ProcessWindowEvent(e);
         },
         {"OnSelChange 40012 1"}},
    };
    for (const Case& c : cases) {
        c.act();
        // Taking the log after each row keeps one row's calls out of the next comparison.
        EXPECT_EQ(c.expected, dialog.Take()) << c.what;
    }
}

TEST_F(WindowFrameworkTest, ARealClickReachesOnClickedAndAHandledClickStopsThere) {
    auto click = [&] {
        RealClick(dialog.GetItem(kButton));
        // Waits for the first logged call. The log must be empty before the click, or the wait
        // would end at once.
        return PumpUntil([&] { return !dialog.calls.empty(); }, 3000);
    };
    ASSERT_TRUE(click());
    EXPECT_EQ((std::vector<std::string>{"OnClicked 1100 0", "OnMenuCommand 1100"}), dialog.Take());
    // With the click now reported as handled, the OnMenuCommand seen after the first click must
    // not follow.
    dialog.clickedAnswer = true;
    ASSERT_TRUE(click());
    EXPECT_EQ(std::vector<std::string>{"OnClicked 1100 0"}, dialog.Take());
}

TEST_F(WindowFrameworkTest, ARefusedCloseKeepsTheDialogOpenAndBound) {
    Recorder owner;
    ASSERT_NE(nullptr, owner.CreateDialog(&TestModule(), kModalDialog, nullptr));
    owner.Take();
    // The owner is set directly; it is the window told through OnChildClosed once the close is
    // accepted.
    dialog.owner = &owner;
    // Kept apart from dialog.hwnd, which becomes nullptr on closing, so that the match table can
    // still be asked about the old handle.
    WindowHandle window = dialog.hwnd;
    dialog.closeAnswer = false;
    window->Close();
    PumpFor(50);
    EXPECT_EQ(std::vector<std::string>{"OnClose"}, dialog.Take());
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(&dialog, TheMatchTable().Find(window));
    EXPECT_TRUE(owner.Take().empty());
    // A command sent after the refusal shows that events are still routed to the same object.
    wxCommandEvent command(wxEVT_MENU, kCommand);
    dialog.hwnd->ProcessWindowEvent(command);
    EXPECT_EQ((std::vector<std::string>{"OnClicked 40020 0", "OnMenuCommand 40020"}), dialog.Take());

    dialog.closeAnswer = true;
    window->Close();
    // Nothing is pumped here: OnClose, the owner's notice and the unbinding all have to happen
    // before Close returns.
    EXPECT_EQ(std::vector<std::string>{"OnClose"}, dialog.Take());
    EXPECT_EQ(std::vector<std::string>{"OnChildClosed"}, owner.Take());
    EXPECT_EQ(nullptr, dialog.hwnd);
    EXPECT_EQ(nullptr, TheMatchTable().Find(window));
}

TEST_F(WindowFrameworkTest, ClosedModelessDialogsLeaveNoWindowBehind) {
    const size_t withOne = TopLevelCount();
    for (int round = 0; round < 3; ++round) {
        SendWindowMessage(dialog.hwnd, MsgClose, 0, 0);
        ASSERT_EQ(nullptr, dialog.hwnd);
        // The handle is cleared at once, but the toolkit's window disappears later. Without this
        // wait the old window could still be counted together with the next one.
        ASSERT_TRUE(PumpUntil([&] { return TopLevelCount() == withOne - 1; })) << round;
        ASSERT_NE(nullptr, dialog.CreateDialog(&TestModule(), kRoutingDialog, nullptr));
        EXPECT_EQ(withOne, TopLevelCount());
    }
}

TEST_F(WindowFrameworkTest, ASecondCreateDialogGivesTheSameWindow) {
    WindowHandle first = dialog.hwnd;
    // An object that already has a window returns it without running OnInitDialog again, hence the
    // empty log. DoModal refuses such an object with -1.
    EXPECT_EQ(first, dialog.CreateDialog(&TestModule(), kRoutingDialog, nullptr));
    EXPECT_EQ((std::vector<std::string>{}), dialog.Take());
    EXPECT_EQ(-1, dialog.DoModal(&TestModule(), kModalDialog, nullptr));
}

TEST(ModalDialog, EndsWithTheValueOfItsCloseMessage) {
    Recorder modal;
    gui_test::Later later;
    // The lambda reads modal.hwnd when it runs, 200 ms later inside the modal loop; at this point
    // there is no window yet. The last argument, 5, becomes DoModal's result.
    later.Run(200, [&] { SendWindowMessage(modal.hwnd, MsgClose, 0, 5); });
    EXPECT_EQ(5, modal.DoModal(&TestModule(), kModalDialog, nullptr));
    EXPECT_EQ(nullptr, modal.hwnd);
    EXPECT_EQ((std::vector<std::string>{"OnInitDialog", "OnClose"}), modal.Take());
}

TEST(ModalDialog, RunsOnTheGuiThreadWhenAWorkerAsks) {
    Recorder modal;
    gui_test::Later later;
    later.Run(300, [&] { SendWindowMessage(modal.hwnd, MsgClose, 0, 7); });
    // Zero means that the dialog has not ended yet, so the close message has to carry another
    // value, here 7.
    std::atomic<intptr_t> result{0};
    std::thread worker([&] { result = modal.DoModal(&TestModule(), kModalDialog, nullptr); });
    // The GUI thread must keep pumping while the worker waits in DoModal. Joining first would
    // block the thread that has to run the dialog, and neither would go on.
    EXPECT_TRUE(PumpUntil([&] { return result != 0; }));
    worker.join();
    EXPECT_EQ(7, result);
}

TEST(FrameworkWindow, AnswersTheBrushOfItsColourHandler) {
    Recorder window;
    ASSERT_NE(nullptr, window.Create(StylePopup, 0, nullptr));
    // A window made from a style, without a template, gets OnInitDialog too.
    EXPECT_EQ((std::vector<std::string>{"OnInitDialog"}), window.Take());
    window.colouredKind = ColorStatic;
    // The message returns the handler's brush pointer as an integer, and 0 for the edit kind, for
    // which the handler gives no brush.
    EXPECT_EQ(reinterpret_cast<intptr_t>(wxBLACK_BRUSH), SendWindowMessage(window.hwnd, MsgCtlColorStatic, 0, 0));
    EXPECT_EQ(0, SendWindowMessage(window.hwnd, MsgCtlColorEdit, 0, 0));
    window.Destroy();
    EXPECT_EQ(nullptr, window.hwnd);
}

TEST(FrameworkWindow, ADialogAskedForColoursTakesItsBackground) {
    Recorder dialog;
    // Set before creation, because the background is checked right after CreateDialog without any
    // further message.
    dialog.colouredKind = ColorDialog;
    ASSERT_NE(nullptr, dialog.CreateDialog(&TestModule(), kModalDialog, nullptr));
    EXPECT_EQ(*wxBLACK, dialog.hwnd->GetBackgroundColour());
}

TEST(FrameworkWindow, DestroyingAParentUnbindsTheWindowsInside) {
    Recorder parent, page;
    ASSERT_NE(nullptr, parent.Create(StylePopup | StyleVisible, 0, nullptr));
    ASSERT_NE(nullptr, page.CreateDialog(&TestModule(), kPageDialog, &parent));
    WindowHandle pageWindow = page.hwnd;
    EXPECT_EQ(parent.hwnd, pageWindow->GetParent());
    // Only the parent is destroyed; the page's object has to lose its handle and its match table
    // entry through the toolkit's destruction of the child window.
    parent.Destroy();
    ASSERT_TRUE(PumpUntil([&] { return page.hwnd == nullptr; }));
    EXPECT_EQ(nullptr, TheMatchTable().Find(pageWindow));
}

TEST_F(WindowFrameworkTest, ControlHelpers) {
    struct FillCase {
        const char* list;
        std::vector<std::string> items;
    } fills[] = {{"a;b;;c", {"a", "b", "c"}}, {"x:y", {"x", "y"}}, {"whole", {"whole"}}, {"a|b;c", {"a", "b;c"}}};
    for (const FillCase& c : fills) {
        ClearItems(dialog.GetItem(kChoice));
        dialog.FillCombo(kChoice, c.list, 1);
        std::vector<std::string> items;
        for (int i = 0; i < GetItemCount(dialog.GetItem(kChoice)); ++i) items.push_back(dialog.GetComboText(kChoice, i));
        EXPECT_EQ(c.items, items) << c.list;
    }
    // The last row left the list as a and b;c with index 1 selected, as the third argument of
    // FillCombo asked. Index -1 reads the selected entry.
    EXPECT_EQ(1, dialog.GetCurSel(kChoice));
    EXPECT_EQ("b;c", dialog.GetComboText(kChoice, -1));
    // The search is case-sensitive, and a miss returns -1 without changing the selection.
    EXPECT_EQ(-1, dialog.SelectComboString(kChoice, "A"));
    EXPECT_EQ(1, dialog.GetCurSel(kChoice));
    EXPECT_EQ(0, dialog.SelectComboString(kChoice, "a"));

    // Zero digits does not mean a whole number: it gives six decimals, as 2.500000 shows.
    dialog.SetItemFloat(kEdit, 2.5, 0);
    EXPECT_EQ("2.500000", dialog.GetItemText(kEdit));
    dialog.SetItemFloat(kEdit, 2.5, 2);
    EXPECT_EQ("2.50", dialog.GetItemText(kEdit));
    dialog.SetItemInt(0, -12);  // 0: the control addressed last
    EXPECT_EQ("-12", dialog.GetItemText(kEdit));

    // Index 1 selects two; once it is deleted, three moves up into its place.
    dialog.FillCombo(kList, "one|two|three", 1);
    dialog.DeleteListSelection();
    EXPECT_EQ("three", dialog.GetListText(kList, 1));

    dialog.MoveTo(30, 40, 300, 200);
    wxRect before = dialog.hwnd->GetRect();
    // kKeepPosition leaves the x position as it was and -1 leaves the width, so only y and the
    // height change here.
    dialog.MoveTo(kKeepPosition, 90, -1, 150);
    wxRect after = dialog.hwnd->GetRect();
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(90, after.y);
    EXPECT_EQ(before.width, after.width);
    EXPECT_EQ(150, after.height);

    wxRect area = wxDisplay(0u).GetClientArea();
    dialog.CenterInWorkArea(400, 300);
    EXPECT_EQ(wxRect((area.width - 400) / 2, (area.height - 300) / 2, 400, 300), dialog.hwnd->GetRect());
    // A width of 0 keeps the current 400. Plain centring would give y = -10 / 2 = -5, which is
    // raised to 0.
    dialog.CenterInWorkArea(0, area.height + 10);  // as tall as the work area: at the top
    EXPECT_EQ(0, dialog.hwnd->GetRect().y);
    EXPECT_EQ(400, dialog.hwnd->GetRect().width);

    // Here id 0 is refused instead of meaning the last control, and a null text is refused as
    // well.
    EXPECT_FALSE(dialog.AddToolTip(0, "tip"));
    EXPECT_FALSE(dialog.AddToolTip(kButton, nullptr));
    EXPECT_TRUE(dialog.AddToolTip(kButton, "tip"));
}

}  // namespace
