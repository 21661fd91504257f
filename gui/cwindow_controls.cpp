// The control operations of CWindow.
#include "gui/control_access.h"
#include "gui/cwindow.h"
#include "gui/dialog_builder.h"
#include "gui/menu.h"
#include "gui/popup_menu.h"
#include "gui/tray_icon.h"
#include "gui/window_route.h"
#include "kzcommon/value_utils.h"

#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/tooltip.h>

#include <cstring>

namespace {

// The separator of a list: the first of these characters that it holds.
char ListSeparator(const char* list) {
    // The order here decides, not the order in the text: "a,b;c" is split at ';' into "a,b" and
    // "c".
    for (char c : {'|', ';', ',', ':'})
        if (std::strchr(list, c)) return c;
    // Any character would do, as the whole list then becomes one entry.
    return '|';
}

}  // namespace

intptr_t CWindow::SendItemMessage(int id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowHandle control = GetItem(id);
    // A missing control answers 0, which looks the same as a control that answers 0.
    return control ? SendWindowMessage(control, message, wParam, lParam) : 0;
}

WindowHandle CWindow::GetItem(int id) {
    // A nonzero id replaces the remembered control even when the lookup finds none; id 0 then
    // answers null until another control is addressed.
    if (id) {
        itemId = id;
        item = FindChildControl(hwnd, id);
    }
    return item;
}

// Like the other operations that go through GetItem, these change which control a following id 0
// means.
bool CWindow::IsChecked(int id) { return IsWindowChecked(GetItem(id)); }
void CWindow::SetCheck(int id, bool on) { SetWindowCheck(GetItem(id), on); }
int CWindow::GetCurSel(int id) { return GetSelection(GetItem(id)); }
void CWindow::SetCurSel(int id, int index) { SetSelection(GetItem(id), index); }
std::string CWindow::GetItemText(int id) { return GetWindowText(GetItem(id)); }
void CWindow::SetItemText(int id, const char* text) { SetWindowText(GetItem(id), text); }
void CWindow::SetItemInt(int id, int value) { SetItemText(id, FormatInt(value).c_str()); }

void CWindow::SetItemFloat(int id, double value, int decimals) {
    // Zero decimals means six, not none: 1.5 becomes "1.500000", and with two decimals "1.50".
    std::string text = FormatFixed(value, decimals == 0 ? 6 : decimals);
    // A very large double has over 300 digits before the point; just the first 63 characters are
    // shown.
    if (text.size() > 63) text.resize(63);
    SetItemText(id, text.c_str());
}

std::string CWindow::GetComboText(int id, int index) {
    WindowHandle control = GetItem(id);
    // A negative index stands for the selected item.
    return GetItemString(control, index < 0 ? GetSelection(control) : index);
}

std::string CWindow::GetListText(int id, int index) { return GetComboText(id, index); }

int CWindow::SelectComboString(int id, const char* text) {
    WindowHandle control = GetItem(id);
    const int count = GetItemCount(control);
    // A null text skips the loop. Without a match the selection stays as it was, and of several
    // equal items the first wins.
    for (int i = 0; text && i < count; ++i)
        if (GetItemString(control, i) == text) {
            SetSelection(control, i);
            return i;
        }
    return -1;
}

void CWindow::FillCombo(int id, const char* list, int selection) {
    WindowHandle control = GetItem(id);
    if (!control || !list) return;
    const char separator = ListSeparator(list);
    for (const char* p = list;;) {
        const char* end = std::strchr(p, separator);
        std::string entry = end ? std::string(p, end) : std::string(p);
        // Empty entries take up no index: "a||b" adds "a" and "b", so in a combo that was empty
        // "b" has index 1, not 2.
        if (!entry.empty()) AddItemString(control, entry.c_str());
        if (!end) break;
        p = end + 1;
    }
    // Items the control held before are not removed, so the index counts them too.
    SetSelection(control, selection);
}

void CWindow::DeleteListSelection() {
    // The list's id is fixed, so this works only for windows whose list is control 1001.
    WindowHandle list = GetItem(1001);
    DeleteItem(list, GetSelection(list));
}

void CWindow::ShowItem(int id, bool show) {
    if (WindowHandle control = GetItem(id)) control->Show(show);
}

void CWindow::EnableItem(int id, bool enable) {
    if (WindowHandle control = GetItem(id)) control->Enable(enable);
}

bool CWindow::TrackPopup(Menu* menu, int x, int y) {
    Menu* sub = menu ? menu->GetSubMenu(0) : nullptr;
    if (!hwnd || !sub) return false;
    const wxPoint at(x, y);
    int command = ShowPopupMenuAt(hwnd, *sub, x == -1 && y == -1 ? nullptr : &at);
    // Posted, so the command is handled after this method has returned. An owner without a window
    // is passed over for this window; the answer is true even when nothing was chosen.
    if (command > 0) PostWindowMessage(owner && owner->hwnd ? owner->hwnd : hwnd, MsgCommand, MakeWParam(command, 0), 0);
    return true;
}

int CWindow::HitTestItems(int x, int y) {
    if (!hwnd) return -1;
    // A control counts over its own rectangle widened, right and down, by the
    // size of the window's frame.
    const wxSize frame = hwnd->GetSize() - hwnd->GetClientSize();
    // The position in this array is the answer: 1242 gives 0, 1214 gives 1 and 1244 gives 2.
    const int hot[] = {1242, 1214, 1244};
    for (int i = 0; i < 3; ++i) {
        WindowHandle control = FindChildControl(hwnd, hot[i]);
        if (!control) continue;
        wxRect r = control->GetRect();
        r.width += frame.x;
        r.height += frame.y;
        // With a frame 16 wide, a control at x 10 of width 20 counts from 10 to 45. Widened
        // rectangles may overlap; the earlier one in the array wins.
        if (r.Contains(x, y)) return i;
    }
    return -1;
}

bool CWindow::SetTrayIcon(uint32_t operation, const char* tip, const char* balloonText, const char* balloonTitle) {
    // A tip from the caller gets the limit 32, the window text that replaces a missing one 127.
    std::string ownTip = tip ? TruncateUtf8(tip, 32) : TruncateUtf8(GetText().c_str(), 127);
    return SetWindowTrayIcon(hwnd, operation, ownTip.c_str(), balloonText, balloonTitle);
}

bool CWindow::AddToolTip(int id, const char* text) {
    if (!id || !text) return false;
    WindowHandle control = GetItem(id);
    if (!control) return false;
    // Delay and display time are in milliseconds and static in wxToolTip, so they apply to the
    // whole program's tooltips.
    wxToolTip::SetDelay(100);
    wxToolTip::SetAutoPop(30000);
    control->SetToolTip(wxString::FromUTF8(text));
    return true;
}

bool CWindow::AddToolTipRect(int toolId, const char* text, const Rect& rect) {
    if (!hwnd || !text) return false;
    wxToolTip::SetDelay(100);
    wxToolTip::SetAutoPop(30000);
    SetTipRect(hwnd, toolId, rect, text);
    return true;
}

void CWindow::PlaceItemWithTip(int id, int x, int y, const char* text, int toolId) {
    WindowHandle control = GetItem(id);
    if (!control) return;
    control->Move(x, y);
    control->Show();
    if (text) {
        // Read after the move, so the tip covers the new place. Rect takes edges, not sizes: a 50
        // by 15 control at 10, 20 gives 10, 20, 60, 35.
        wxRect r = control->GetRect();
        AddToolTipRect(toolId, text, Rect{r.x, r.y, r.x + r.width, r.y + r.height});
    }
}

void CWindow::MoveTo(int x, int y, int width, int height) {
    if (!hwnd) return;
    wxRect now = hwnd->GetRect();
    // Without wxSIZE_ALLOW_MINUS_ONE, wx would read a coordinate of -1 as "keep" instead of as a
    // position.
    hwnd->SetSize(x == kKeepPosition ? now.x : x, y == kKeepPosition ? now.y : y, width < 0 ? now.width : width,
                  height < 0 ? now.height : height, wxSIZE_ALLOW_MINUS_ONE);
    hwnd->Refresh();
}

void CWindow::CenterInWorkArea(int width, int height) {
    if (!hwnd) return;
    wxSize now = hwnd->GetSize();
    // A zero width or height keeps the present one.
    if (width == 0) width = now.x;
    if (height == 0) height = now.y;
    wxRect area = wxDisplay(0u).GetClientArea();
    // Keeps the top from going negative: in an area 1040 high a window of 600 starts at 220, one
    // of 1100 at 0.
    int top = height >= area.height ? 0 : (area.height - height) / 2;
    hwnd->SetSize((area.width - width) / 2, top, width, height);
}

void CWindow::FillParent() {
    if (!hwnd || !hwnd->GetParent()) return;
    // Taken once; when the parent changes size this has to be called again.
    wxSize client = hwnd->GetParent()->GetClientSize();
    hwnd->SetSize(0, 0, client.x, client.y);
}

void CWindow::CenterOnScreen() {
    if (!hwnd) return;
    // The whole first display, including the parts that CenterInWorkArea leaves out, such as a
    // taskbar.
    wxRect screen = wxDisplay(0u).GetGeometry();
    wxSize size = hwnd->GetSize();
    hwnd->Move(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2);
}

void CWindow::CenterButton() {
    WindowHandle button = FindChildControl(hwnd, IdOk);
    if (!button) return;
    wxPoint at = button->GetPosition();
    // Only the horizontal position changes; the button keeps its height in the dialog.
    button->Move((ClientWindowOf(hwnd)->GetClientSize().x - button->GetSize().x) / 2, at.y);
}

int CWindow::GetShowState() {
    if (!hwnd) return ShowHidden;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(hwnd)) {
        // Asked before the maximized state, so a window that is both counts as minimized.
        if (top->IsIconized()) return ShowMinimized;
        if (top->IsMaximized()) return ShowMaximized;
    }
    return ShowNormal;
}

std::string CWindow::GetText() { return GetWindowText(hwnd); }
bool CWindow::SetTimer(uintptr_t id, int periodMs) { return SetWindowTimer(hwnd, id, periodMs); }
bool CWindow::KillTimer(uintptr_t id) { return KillWindowTimer(hwnd, id); }
bool CWindow::EndDialog(intptr_t result) { return EndDialogWindow(hwnd, result); }
