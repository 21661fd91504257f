// The watch-folder and image-sequence dialogs on the virtual display, used
// as a user would: fields typed, buttons pressed, the close box. The watch
// list's edits are stored at once and the watcher restarts on the new list;
// the sequence dialog's folder and wildcard become the queued task's source.
#include "gui/dlg_folder_watcher.h"

#include "core/files/file_types.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/control_access.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/window_xid.h"
#include "kzcommon/file_utils.h"
#include "sources/scan_probes_install.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/watcher_threads.h"
#include "tests/gui/window_picture.h"

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

namespace {

using gui_test::DrawsMoreThanAPlainArea;
using gui_test::PumpUntil;
using gui_test::Screenshot;

constexpr const char* kWatchKey = "overall.automation.watchFolders";
// How long a dialog may stay open after the steps before it is closed as a failure.
constexpr int kLeftOpenTicks = 100;

// Looked up afresh at each call, so the steps need no pointer that could outlive its dialog. Null
// when no dialog is modal at the moment.
wxDialog* OpenModalDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return dialog;
    return nullptr;
}

// Runs the steps once a modal dialog is open, looking every 50 ms from a
// timer of the GUI thread, which also runs inside the dialog's own loop. A
// dialog the steps should have ended but left open is closed as a failure,
// so a broken step fails the test rather than hanging it.
class InDialog {
public:
    explicit InDialog(std::function<void(wxDialog*)> steps) : steps_(std::move(steps)) {
        // The handler holds this object's address, so the object has to stay in scope for the
        // whole dialog call. Its destruction stops the timer, and a later dialog does not get
        // these steps.
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer_.Start(50);
    }
    // False after the dialog call has returned means that no tick found a modal dialog, so none of
    // the expectations in the steps were checked. Each test checks it for that reason.
    bool ran() const { return ran_; }

private:
    void Tick() {
        wxDialog* dialog = OpenModalDialog();
        if (!dialog) return;
        if (!ran_) {
            // Set before the steps run, because they may pump events themselves (Drawn does) and
            // the timer then ticks again inside them. Set afterwards, such a tick would start the
            // steps a second time.
            ran_ = true;
            steps_(dialog);
        } else if (++ticksAfter_ > kLeftOpenTicks) {
            ADD_FAILURE() << "the dialog was left open";
            // Ends the modal loop, so the blocked call that opened the dialog returns and the test
            // can go on to its remaining checks.
            dialog->EndModal(0);
        }
    }
    std::function<void(wxDialog*)> steps_;
    wxTimer timer_;
    bool ran_ = false;
    // Ticks that found a modal dialog after the steps began, those during the steps included. At
    // 50 ms each, the 101st comes after roughly 5 s.
    int ticksAfter_ = 0;
};

// Once the toolkit has drawn it, the dialog's screenshot shows more than a plain area.
bool Drawn(wxDialog* dialog) {
    // Pumps from within the dialog's loop, since the steps hold the GUI thread and nothing would
    // be painted while they merely waited.
    return PumpUntil([dialog] { return DrawsMoreThanAPlainArea(Screenshot(GetWindowXid(dialog))); });
}

WindowHandle Control(int id) {
    wxDialog* dialog = OpenModalDialog();
    return dialog ? FindChildControl(dialog, id) : nullptr;
}

void Press(int id) {
    auto* button = dynamic_cast<wxButton*>(Control(id));
    // Catches both a missing control and one that is no button. The assertion leaves only this
    // helper; the calling steps carry on.
    ASSERT_NE(nullptr, button) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // Handled before the call returns, so the next line of a test can check the result. As a
    // command event it also travels up from the button to the dialog.
    button->ProcessWindowEvent(click);
}

void Type(int id, const std::string& text) {
    ASSERT_NE(nullptr, Control(id)) << id;
    SetWindowText(Control(id), text.c_str());
}

std::vector<std::string> ListItems() {
    std::vector<std::string> items;
    WindowHandle list = Control(WatchEntryList);
    for (int i = 0; i < GetItemCount(list); ++i) items.push_back(GetItemString(list, i));
    return items;
}

// As a std::string, so that expectations compare the text and not pointers.
std::string Stored() { return GetPrefString(kWatchKey); }

// The browse hook is a plain function and cannot capture, so the test passes the folder to it
// here.
std::string g_browsedTo;
int BrowseStandIn(const char*, std::string& path) {
    path = g_browsedTo;
    return 1;
}

class WatchDialogsGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The preferences come before the main window, because creating the window starts the
        // watcher on the stored list.
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        InstallScanProbes();
        InstallTaskList();
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
        folder_ = home_.file("incoming");
        ASSERT_EQ(0, mkdir(folder_.c_str(), 0755));
    }
    void TearDown() override {
        // The hook is global and would otherwise answer browse requests in later tests too.
        SetBrowseForPathHook(nullptr);
        TheFileList().Stop();
        main_.Destroy();
        // main_ dies with the fixture, so the global pointer to it must go first.
        SetMainWindow(nullptr);
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    CDlgMain main_;
    std::string folder_;
};

TEST_F(WatchDialogsGuiTest, TheWatchListIsEditedStoredAtOnceAndWatchedAfterwards) {
    // The doubled semicolon makes an empty entry, which the dialog's list must leave out: two
    // items are expected.
    SetPrefString(kWatchKey, "/old/*.*;;/older/*.mkv");
    g_browsedTo = folder_;
    SetBrowseForPathHook(BrowseStandIn);
    // Starts at 1 for "*.*", the first item, which comes from no file type.
    int wildcardItems = 1;
    for (int n = 0; n < kFileTypeCount; ++n)
        if (GetFileTypeByIndex(n).category == 1 || GetFileTypeByIndex(n).category == 2) ++wildcardItems;
    {
        InDialog steps([&](wxDialog* dialog) {
            EXPECT_EQ("Watched folders", std::string(dialog->GetTitle().utf8_str()));
            EXPECT_EQ((std::vector<std::string>{"/old/*.*", "/older/*.mkv"}), ListItems());
            WindowHandle combo = Control(WatchWildcardCombo);
            EXPECT_EQ(wildcardItems, GetItemCount(combo));
            EXPECT_EQ("*.*", GetItemString(combo, 0));
            EXPECT_EQ("*.mp2 (MPEG-1 Layer 2)", GetItemString(combo, 1)) << "the table's order";
            EXPECT_EQ(0, GetSelection(combo));
            EXPECT_TRUE(Drawn(dialog)) << "the screenshot stays blank";

            Press(WatchBrowseButton);
            EXPECT_EQ(folder_, GetWindowText(Control(WatchFolderField)));
            Type(WatchWildcardCombo, "*.mkv (Matroska Video)");
            Press(WatchAddButton);
            Press(WatchAddButton);
            EXPECT_EQ("/old/*.*;/older/*.mkv;" + folder_ + "/*.mkv", Stored()) << "added once";
            // An empty wildcard counts as "*.*", which makes this a new entry, the fourth.
            Type(WatchWildcardCombo, "");
            Press(WatchAddButton);
            EXPECT_EQ("/old/*.*;/older/*.mkv;" + folder_ + "/*.mkv;" + folder_ + "/*.*", Stored());
            Type(WatchFolderField, "");
            Press(WatchAddButton);
            EXPECT_EQ(4u, ListItems().size()) << "no folder, no entry";

            SetSelection(Control(WatchEntryList), 0);
            Press(WatchRemoveButton);
            EXPECT_EQ("/older/*.mkv;" + folder_ + "/*.mkv;" + folder_ + "/*.*", Stored());
            Press(WatchClearButton);
            EXPECT_EQ("", Stored());
            EXPECT_TRUE(ListItems().empty());
            // The trailing slash must not be doubled: the stored entry is the folder, one slash
            // and "*.mkv".
            Type(WatchFolderField, folder_ + "/");
            Type(WatchWildcardCombo, "*.mkv (Matroska Video)");
            Press(WatchAddButton);
            dialog->Close();
        });
        // Blocks until the dialog closes; the steps above run from the timer meanwhile.
        Services().folderWatcherDialog(main_.hwnd);
        EXPECT_TRUE(steps.ran());
    }
    EXPECT_EQ(folder_ + "/*.mkv", Stored());
    EXPECT_EQ(1, TheFileList().watchedFolders()) << "the watcher restarted on the stored list";
    EXPECT_EQ("*.mkv", TheFileList().PatternText(0));
    EXPECT_EQ(1, gui_test::WatcherThreads());
}

TEST_F(WatchDialogsGuiTest, TheSequenceDialogsFolderAndWildcardBecomeTheQueuedTasksSource) {
    {
        InDialog steps([&](wxDialog* dialog) {
            EXPECT_EQ("Add an image sequence", std::string(dialog->GetTitle().utf8_str()));
            EXPECT_TRUE(Drawn(dialog)) << "the screenshot stays blank";
            Press(WatchAddButton);
            EXPECT_EQ(dialog, OpenModalDialog()) << "without a folder the dialog stays";
            Type(WatchFolderField, folder_);
            Type(WatchWildcardCombo, "*.png (PNG Image)");
            Press(WatchAddButton);
        });
        EXPECT_EQ(1, Services().sequenceDialog(main_.hwnd));
        EXPECT_TRUE(steps.ran());
    }
    QueueSnapshot queue;
    ASSERT_EQ(1u, queue.tasks().size());
    // Nothing was put into the folder, so the source comes from the typed texts alone, and the
    // wildcard stays one task.
    EXPECT_STREQ((folder_ + "/*.png").c_str(), queue.tasks()[0]->source.str());
    EXPECT_EQ(1, TheFileList().RowCount());
}

TEST_F(WatchDialogsGuiTest, ClosingTheSequenceDialogQueuesNothingAndTheMenuOpensBoth) {
    {
        InDialog steps([](wxDialog* dialog) {
            // With a folder typed in, an empty queue afterwards is due to the close and not to a
            // missing folder.
            Type(WatchFolderField, "/somewhere");
            dialog->Close();
        });
        EXPECT_EQ(0, Services().sequenceDialog(main_.hwnd));
        EXPECT_TRUE(steps.ran());
    }
    EXPECT_TRUE(QueueSnapshot().tasks().empty());

    // The menu commands of both dialogs reach them.
    for (int command : {40383, 40377}) {
        InDialog steps([](wxDialog* dialog) { dialog->Close(); });
        main_.OnMenuCommand(command);
        // Also waits for the dialog to be gone, so the next command's steps cannot run on this
        // one.
        EXPECT_TRUE(PumpUntil([&] { return steps.ran() && !OpenModalDialog(); })) << command;
    }
}

}  // namespace
