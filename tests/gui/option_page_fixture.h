// The main window with its task list and option pages on the virtual display,
// for the tests of one option page and its sub-pages: the page shown, and the
// user's picks, typing and clicks as the framework receives them.
#pragma once

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/option_pages.h"
#include "gui/resource_ids.h"
#include "gui/tab_strip.h"
#include "gui/window_xid.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <memory>
#include <string>

namespace gui_test {

class OptionPageGuiTest : public shell_test::ShellTest {
protected:
    // Call from SetUp with ASSERT_NO_FATAL_FAILURE, after the engine is set up.
    void OpenPage(int index) {
        SetPrefInt("overall.ui.mode", 1);
        InstallTaskList();
        main_ = std::make_unique<CDlgMain>();
        ASSERT_TRUE(main_->CreateMainWindow());
        SetMainWindow(main_.get());
        main_->hwnd->Show();
        main_->ShowOptionPage(index);
        main_->CreateSubPage(-1);
        page_ = OptionPageTable()[static_cast<size_t>(index)];
        ASSERT_NE(nullptr, page_);
        ASSERT_NE(nullptr, page_->hwnd);
    }
    void ClosePage() {
        if (!main_) return;
        main_->Destroy();
        SetMainWindow(nullptr);
        main_.reset();
        PumpFor(50);
    }
    CTabStrip* SubTabs() { return dynamic_cast<CTabStrip*>(main_->GetItem(MainSubTabs)); }
    CDialogWindow* Sub() { return main_->subPage; }
    // A queued task that needs no probe.
    Task* AddTask(const std::string& path) {
        Task* task = AllocTask(path.c_str());
        task->flags |= TaskHasStreams;
        task->videoStreams.emplace_back();
        AppendTask(task);
        TheFileList().Refill();
        TheFileList().SelectRow(0, true);
        return task;
    }
    static void Pick(CDialogWindow& page, int id, int index) {
        page.SetCurSel(id, index);
        page.OnSelChange(id, CodeSelChange, page.GetItem(id));
    }
    static void PickText(CDialogWindow& page, int id, const char* text) {
        ASSERT_GE(page.SelectComboString(id, text), 0) << text;
        page.OnSelChange(id, CodeSelChange, page.GetItem(id));
    }
    static void Type(CDialogWindow& page, int id, const char* text) {
        page.SetItemText(id, text);
        page.OnEditChange(id, 0x300, page.GetItem(id));
    }
    static void Tick(CDialogWindow& page, int id, bool on) {
        page.SetCheck(id, on);
        page.OnClicked(id, 0, page.GetItem(id));
    }
    // Every id is a control of the page's window.
    static void ExpectControls(CDialogWindow& page, std::initializer_list<int> ids) {
        for (int id : ids) EXPECT_NE(nullptr, page.GetItem(id)) << "control " << id << " of " << page.templateId;
    }
    // The window on the screen shows more than a plain area.
    static void ExpectDrawn(WindowHandle window) {
        ASSERT_TRUE(PumpUntil([window] { return window->IsShownOnScreen(); }));
        PumpFor(200);
        const Picture shot = Screenshot(GetWindowXid(window));
        ASSERT_FALSE(shot.rgb.empty());
        EXPECT_TRUE(DrawsMoreThanAPlainArea(shot)) << "the screenshot is blank";
    }
    // Keeps the text of a message box shown meanwhile and answers it OK.
    static void AnswerBoxLater(Later& later, std::string& seen) {
        later.Run(300, [&seen] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                    seen = box->GetMessage().utf8_string();
                    box->EndModal(wxID_OK);
                }
        });
    }

    std::unique_ptr<CDlgMain> main_;
    COptionTab* page_ = nullptr;
};

}  // namespace gui_test
