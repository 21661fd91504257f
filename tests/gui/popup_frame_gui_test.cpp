// The popup frame shows one option page at a time and gives the window that
// opened it back its input when it closes.
#include "gui/popup_frame.h"
#include "tests/gui/gui_fixture.h"

#include <gtest/gtest.h>
#include <wx/window.h>

namespace {

using gui_test::PumpUntil;

enum : int { kOwnerDialog = 920, kPageA = 921, kPageB = 922 };

// Both pages use this one list, as they differ only in id and size.
constexpr ControlTemplate kControls[] = {
    {.kind = ControlKind::Static, .id = 1300, .text = "page", .x = 5, .y = 5, .width = 60, .height = 10},
};
// The owner is a window of its own, while the pages have the child style because they live inside
// the popup frame.
constexpr DialogTemplate kDialogs[] = {
    {.id = kOwnerDialog, .style = StylePopup | StyleCaption | StyleVisible, .width = 100, .height = 60, .controls = {}},
    {.id = kPageA, .style = StyleChild, .width = 120, .height = 40, .controls = kControls},
    {.id = kPageB, .style = StyleChild, .width = 150, .height = 70, .controls = kControls},
};

// A page that reports its own deletion and counts its updates, so the test can see when the frame
// lets go of it. The flag it is given must outlive it, since the destructor writes to it.
class Page : public CDialogWindow {
public:
    Page(int id, const char* pageTitle, bool* deleted) : deleted_(deleted) {
        // The frame creates the page's window from these members, so they have to be set before
        // the page is handed over.
        templateId = id;
        title = pageTitle;
        instance = &Module();
    }
    ~Page() override { *deleted_ = true; }
    void OnUpdate() override { ++updates; }

    static CResourceModule& Module() {
        static CResourceModule module;
        // A static initialiser runs once, so the templates are added a single time however many
        // pages ask for the module. The comma expression exists to give the call a value to store.
        static bool added = (module.AddDialogs(kDialogs), true);
        (void)added;
        return module;
    }

    int updates = 0;

private:
    bool* deleted_;
};

TEST(PopupFrame, ShowsOnePageAndReenablesItsOwnerWhenClosed) {
    CDialogWindow owner;
    ASSERT_NE(nullptr, owner.CreateDialog(&Page::Module(), kOwnerDialog, nullptr));
    bool firstDeleted = false, secondDeleted = false;
    // Created with new and not deleted here: the frame takes it over and deletes it when another
    // page replaces it or FreePopupTab is called.
    auto* first = new Page(kPageA, "Audio", &firstDeleted);
    OpenPopupTab(first, &owner);

    CDlgPopup& frame = ThePopupFrame();
    ASSERT_NE(nullptr, frame.hwnd);
    EXPECT_EQ("Audio", frame.GetText());
    EXPECT_TRUE(frame.hwnd->IsShown());
    ASSERT_NE(nullptr, first->hwnd);
    EXPECT_EQ(frame.hwnd, first->hwnd->GetParent());
    EXPECT_TRUE(first->hwnd->IsShown());
    // The frame fits its client area to the page, not the page to the frame.
    EXPECT_EQ(first->hwnd->GetSize(), frame.hwnd->GetClientSize());
    EXPECT_EQ(1, first->updates);
    // The owner takes no input while the popup is open. Closing the frame must undo this, or the
    // owner would stay unusable.
    EXPECT_FALSE(owner.hwnd->IsEnabled());

    // Another page replaces the first in the same frame.
    WindowHandle frameWindow = frame.hwnd;
    auto* second = new Page(kPageB, "Video", &secondDeleted);
    OpenPopupTab(second, &owner);
    EXPECT_TRUE(firstDeleted);
    // The same window is kept, so changing the page does not close and reopen the popup.
    EXPECT_EQ(frameWindow, frame.hwnd);
    EXPECT_EQ("Video", frame.GetText());
    EXPECT_EQ(second, frame.page);

    // Closing destroys the windows of the frame and the page at once but keeps the page object.
    // Its data can still be read until FreePopupTab deletes it.
    frame.hwnd->Close();
    EXPECT_EQ(nullptr, frame.hwnd);
    EXPECT_EQ(nullptr, second->hwnd);
    EXPECT_EQ(second, frame.page) << "the page stays held";
    EXPECT_TRUE(owner.hwnd->IsEnabled());

    FreePopupTab();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(nullptr, frame.page);
    owner.Destroy();
    // wxWidgets puts off the deletion of top-level windows to the event loop, so events have to be
    // pumped before the count reaches 0.
    EXPECT_TRUE(PumpUntil([] { return gui_test::TopLevelCount() == 0; }));
}

// The frame is one shared object, so this needs the page pointer to be null, as the test above
// leaves it.
TEST(PopupFrame, RefusesToCloseWithoutAPage) {
    CDlgPopup& frame = ThePopupFrame();
    ASSERT_NE(nullptr, frame.Create(StylePopup | StyleCaption | StyleSysMenu, 0, nullptr));
    frame.hwnd->Close();
    EXPECT_NE(nullptr, frame.hwnd);
    // Destroys the window even though its own Close was refused, which leaves the shared frame
    // empty for later tests.
    FreePopupTab();
    EXPECT_EQ(nullptr, frame.hwnd);
}

}  // namespace
