// Real key presses through the X server on the main window: each key of
// accelerator table 112 reaches its command, and F7 pressed twice within a
// second starts the preview once.
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "gui/dlg_main.h"
#include "gui/menu_commands.h"
#include "gui/resource_ids.h"
#include "gui/resources.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"

#include <wx/uiaction.h>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;

// Sends simulated keys through the X server to a shown main window and checks what its virtual
// handlers receive. Two CDlgMain subclasses replace one handler each, so a key that arrives is
// recorded or counted instead of running its command. The fixture loads the default preferences
// and the engine state; a test then calls Open before Press, because the keys go to whatever
// window holds the keyboard focus. The event loop is pumped after a press, since the key comes
// back as an event and not as a direct call.
class CKeyRecordingMain : public CDlgMain {
public:
    bool OnMenuCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    std::vector<int> commands;
};

class CPreviewCountingMain : public CDlgMain {
public:
    void TogglePreview(bool) override { ++previews; }
    int previews = 0;
};

// Maps each flag separately and joins the results: AccelControl | AccelAlt gives wxMOD_CONTROL |
// wxMOD_ALT, and 0 stays 0.
int ToolkitModifiers(uint8_t modifiers) {
    return (modifiers & AccelControl ? wxMOD_CONTROL : 0) | (modifiers & AccelShift ? wxMOD_SHIFT : 0) |
           (modifiers & AccelAlt ? wxMOD_ALT : 0);
}

class MenuKeysGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetPrefInt("overall.ui.mode", 1);
    }
    void TearDown() override {
        ResetTaskTable(TheEngineState());
        ShellTest::TearDown();
    }
    // Shows the window with table 112 and gives it the keyboard.
    static void Open(CDlgMain& main) {
        ASSERT_TRUE(main.CreateMainWindow());
        SetWindowAccelerators(main.hwnd, ProgramModule().FindAccelerators(AcceleratorsMain));
        main.hwnd->Show();
        main.hwnd->Raise();
        PumpFor(200);
        // Focus is asked for only after the pump above has let the window be mapped; X gives no
        // focus to an unmapped window.
        main.hwnd->SetFocus();
        PumpFor(100);
    }
    static void Press(const AcceleratorEntry& key) {
        wxUIActionSimulator().Char(key.key, ToolkitModifiers(key.modifiers));
        PumpFor(60);
    }
};

TEST_F(MenuKeysGuiTest, EachKeyOfTheTableReachesItsCommand) {
    CKeyRecordingMain main;
    Open(main);
    for (const AcceleratorEntry& key : MainAcceleratorKeys()) {
        main.commands.clear();
        Press(key);
        PumpUntil([&] { return !main.commands.empty(); }, 1000);
        // Comparing the whole list also catches a second command that arrived with the expected
        // one.
        EXPECT_EQ(std::vector<int>{key.command}, main.commands) << "key " << key.key << " modifiers " << int(key.modifiers);
    }
    main.Destroy();
}

TEST_F(MenuKeysGuiTest, F7TwiceWithinASecondPreviewsOnce) {
    CPreviewCountingMain main;
    Open(main);
    const AcceleratorEntry f7{0, WXK_F7, 40014};
    Press(f7);
    Press(f7);
    PumpFor(100);
    EXPECT_EQ(1, main.previews);
    // Since the second press 60 + 100 + 1000 ms have been pumped, so the third is over a second
    // behind both earlier presses, whichever of them the interval is counted from.
    PumpFor(1000);
    Press(f7);
    PumpFor(100);
    EXPECT_EQ(2, main.previews) << "a second later it plays again";
    main.Destroy();
}

}  // namespace
