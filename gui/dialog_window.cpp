/*
 * Supplies the shared behaviour of template dialogs: the order of start-up, the default hooks,
 * text translation, the lookup of binding rows and the pop-up menus. A derived dialog overrides
 * the hooks it needs and returns its own binding table. A choice in either kind of pop-up menu is
 * sent on as an ordinary command message, so it reaches the code that handles commands.
 */
#include "gui/dialog_window.h"

#include "core/prefs/pref_access.h"
#include "gui/control_access.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/popup_menu.h"
#include "gui/window_route.h"

#include <wx/window.h>

#include <string>

namespace {

// Captions and control texts read into 128-character buffers.
constexpr size_t kTextLimit = 127;

// A text that begins with '_' names a key; a non-empty translation replaces it.
void TranslateWindowText(WindowHandle window) {
    std::string text = GetWindowText(window).substr(0, kTextLimit);
    // "_open" is looked up as "open"; a lone "_" names no key and stays. When the table has no
    // text for the key, the window keeps showing the underscored name.
    if (text.size() < 2 || text[0] != '_') return;
    const char* translated = GuiText(text.c_str() + 1);
    if (*translated) SetWindowText(window, translated);
}

void TranslateDescendants(WindowHandle window) {
    for (wxWindow* child : window->GetChildren()) {
        // The toolkit counts owned dialogs among a window's children; they are left out with
        // everything inside them.
        if (child->IsTopLevel()) continue;
        TranslateWindowText(child);
        TranslateDescendants(child);
    }
}

}  // namespace

// One marker serves all dialogs, which is why it records the window along with the control id.
EditMarkerState& EditMarker() {
    static EditMarkerState marker;
    return marker;
}

bool CDialogWindow::OnInitDialog() {
    // The bound controls are prepared first, so a derived OnInit can rely on them and adjust them.
    InitControls();
    return OnInit();
}

void CDialogWindow::OnUpdate() {}
bool CDialogWindow::FillsTabArea() { return false; }
const char* CDialogWindow::GetTitle() { return title; }

ControlBinding* CDialogWindow::GetBindings() {
    // The single row has id 0 and so ends the table at once: a dialog without bindings needs no
    // null test.
    static ControlBinding none[] = {{}};
    return none;
}

bool CDialogWindow::OnCommand(int) { return false; }
bool CDialogWindow::OnSelChanged(int) { return false; }
bool CDialogWindow::OnEditChanged(int) { return false; }
bool CDialogWindow::OnInit() { return false; }
bool CDialogWindow::OnScrolled(int, int) { return false; }

void CDialogWindow::TranslateTexts(WindowHandle target) {
    if (!hwnd) return;
    if (!target) target = hwnd;
    // The caption is taken from this dialog even when target is another window; only the child
    // texts and the menu follow target.
    TranslateWindowText(hwnd);
    TranslateDescendants(target);
    if (Menu* menu = GetWindowMenu(target)) {
        TranslateMenu(menu);
        DrawMenuBar(target);
    }
}

ControlBinding* CDialogWindow::FindBinding(int id) {
    for (ControlBinding* row = GetBindings(); row && row->id; ++row)
        if (row->id == id && row->key) return row;
    return nullptr;
}

int CDialogWindow::ShowPopupMenu(int id, int menuId, uint32_t checked, uint32_t disabled) {
    // The loaded menu owns the sub-menu, so it has to stay alive until the pop-up has closed.
    std::unique_ptr<Menu> menu = LoadMenuResource(instance, menuId);
    Menu* sub = menu ? menu->GetSubMenu(0) : nullptr;
    if (!sub) return 0;
    TranslateMenu(sub);
    // The masks have 32 bits, and shifting by 32 or more would be undefined, so later items keep
    // their flags. A checked mask of 5 ticks items 0 and 2.
    for (size_t n = 0; n < sub->items.size() && n < 32; ++n) {
        if (checked >> n & 1) sub->items[n].flags |= MenuChecked;
        if (disabled >> n & 1) sub->items[n].flags |= MenuGrayed;
    }
    WindowHandle control = GetItem(id);
    // Opens at the control's lower left corner, one pixel up so that the two touch; without the
    // control, at the mouse.
    wxPoint at = control ? control->ClientToScreen(wxPoint(0, control->GetSize().y - 1)) : wxGetMousePosition();
    int command = ShowPopupMenuAt(hwnd, *sub, &at);
    if (command > 0) SendWindowMessage(owner && owner->hwnd ? owner->hwnd : hwnd, MsgCommand, MakeWParam(command, 0), 0);
    // 1 tells that the menu was shown, even when the user closed it without choosing.
    return 1;
}

void CDialogWindow::ShowPrefMenu(int x, int y, const char* const* keys) {
    std::unique_ptr<Menu> menu = BuildPrefMenu(keys);
    const wxPoint at(x, y);
    int command = ShowPopupMenuAt(hwnd, *menu, &at);
    if (command > 0) SendWindowMessage(hwnd, MsgCommand, MakeWParam(command, 0), 0);
}

int FillComboWithEnum(const char* key, WindowHandle combo) {
    if (!key) return 0;
    int added = 0;
    for (;; ++added) {
        // The count doubles as the index of the next enum text; the first null or empty text ends
        // the list.
        const char* text = GetPrefEnumText(key, added);
        if (!text || !*text) break;
        AddItemString(combo, text);
    }
    return added;
}

std::unique_ptr<Menu> BuildPrefMenu(const char* const* keys) {
    auto menu = std::make_unique<Menu>();
    int count = 0;
    for (; keys && keys[count]; ++count) {
        MenuItem& item = menu->items.emplace_back();
        if (!*keys[count]) {
            item.flags = MenuSeparator;
            continue;
        }
        const char* label = "";
        GetPrefInfo(keys[count], PrefInfoLabel, &label);
        item.text = label;
        // Ids follow the position in keys, separators included, so command minus 60000 indexes
        // keys directly. Keys "a", "", "b" give 60000, a separator and 60002, and the closing item
        // gets 60004.
        item.id = 60000 + count;
        if (GetPrefInt(keys[count])) item.flags = MenuChecked;
    }
    menu->items.emplace_back().flags = MenuSeparator;
    MenuItem& more = menu->items.emplace_back();
    more.text = GuiText("more_params");
    more.id = 60001 + count;
    return menu;
}
