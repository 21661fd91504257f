// The binding table's work: preparing the bound controls, writing the
// preferences into them and storing the user's changes back.
#include "core/prefs/pref_access.h"
#include "gui/control_access.h"
#include "gui/dialog_window.h"
#include "gui/gui_strings.h"
#include "gui/refresh_request.h"
#include "gui/window_messages.h"
#include "kzcommon/value_utils.h"

#include <wx/window.h>

#include <string>

namespace {

// A key that is not defined gives None, which WriteText and WriteCombo handle in their default
// branches as text.
PrefType TypeOf(const char* key) {
    int32_t type = 0;
    if (GetPrefInfo(key, PrefInfoType, &type) != 0) return PrefType::None;
    return static_cast<PrefType>(type);
}

// {minimum, maximum}; {0, 0} for a key that is not defined.
void RangeOf(const char* key, int32_t range[2]) {
    range[0] = range[1] = 0;
    GetPrefInfo(key, PrefInfoRange, range);
}

// The kind a control is served as, from what the control is; other controls
// (edits, static texts) keep the kind declared in the table.
int32_t KindOf(WindowHandle control, int32_t declared) {
    switch (ClassifyControl(control)) {
        case ControlClass::ComboEditable:
        case ControlClass::ComboDropList: return BindCombo;
        case ControlClass::TrackBar: return BindTrackBar;
        case ControlClass::RadioButton: return BindRadio;
        case ControlClass::CheckBox: return BindCheckBox;
        case ControlClass::PushButton: return BindPushButton;
        default: return declared;
    }
}

// Fills the list from the preference's definition and leaves in row.value whether the control is a
// drop-down list (1) or editable (0). WriteCombo and OnSelChange depend on that mark, so a value
// declared in the table for a combo row is overwritten. Lists of other preference types keep the
// items they have.
void PrepareCombo(ControlBinding& row, WindowHandle control, PrefType type) {
    if (type == PrefType::Int) {
        ClearItems(control);
        int32_t range[2];
        RangeOf(row.key, range);
        // Only short ranges are listed: {0, 3} gives the items 0, 1, 2 and 3, while {0, 500}
        // leaves the list empty. A maximum of 0 means no upper bound and so cannot be listed.
        if (range[1] != 0 && range[1] < 100 && range[0] <= range[1])
            for (int32_t n = range[0]; n <= range[1]; ++n) AddItemString(control, FormatInt(n).c_str());
    } else if (type == PrefType::Enum) {
        ClearItems(control);
        FillComboWithEnum(row.key, control);
    }
    row.value = ClassifyControl(control) == ControlClass::ComboDropList ? 1 : 0;
}

void PrepareTrackBar(const ControlBinding& row, WindowHandle control, PrefType type) {
    int32_t range[2];
    RangeOf(row.key, range);
    // The track bar holds whole numbers, so a Float moves in tenths: a range of {0, 2} becomes 0
    // to 20. WriteControl and OnScroll must use the same factor.
    const int scale = type == PrefType::Float ? 10 : 1;
    SetTrackRange(control, range[0] * scale, range[1] * scale);
}

void WriteText(CDialogWindow& page, const ControlBinding& row, WindowHandle control, PrefType type) {
    switch (type) {
        case PrefType::Int: page.SetItemInt(row.id, GetPrefInt(row.key)); break;
        case PrefType::Enum: SetWindowText(control, GetPrefEnumText(row.key, -1)); break;
        // A Bool row on a text control switches the control on or off instead of writing text. A
        // second row with the same id can then supply the text.
        case PrefType::Bool: control->Enable(GetPrefInt(row.key) != 0); break;
        case PrefType::Float: page.SetItemFloat(row.id, GetPrefFloat(row.key), row.value); break;
        case PrefType::Dir: {
            const char* folder = GetPrefString(row.key);
            // An empty folder preference is shown as a phrase in angle brackets. OnEditChange
            // recognises it by the leading bracket.
            std::string shown = *folder ? folder : std::string("<") + GuiText("original_folder") + ">";
            SetWindowText(control, shown.c_str());
            break;
        }
        default: SetWindowText(control, GetPrefString(row.key)); break;
    }
}

void WriteCombo(CDialogWindow& page, const ControlBinding& row, WindowHandle control, PrefType type) {
    const bool dropList = row.value == 1;
    switch (type) {
        case PrefType::Int:
            // In a drop-down list the integer is the position of the item; in an editable combo
            // box it is the number shown as text.
            if (dropList) SetSelection(control, GetPrefInt(row.key));
            else SetWindowText(control, FormatInt(GetPrefInt(row.key)).c_str());
            break;
        case PrefType::Enum: SetSelection(control, GetPrefInt(row.key)); break;
        case PrefType::Bool: control->Enable(GetPrefInt(row.key) != 0); break;
        case PrefType::String: SetWindowText(control, GetPrefString(row.key)); break;
        default:
            if (dropList) page.SelectComboString(row.id, GetPrefString(row.key));
            else SetWindowText(control, GetPrefString(row.key));
            break;
    }
}

void WriteControl(CDialogWindow& page, const ControlBinding& row, WindowHandle control, PrefType type) {
    switch (row.kind) {
        case BindText: WriteText(page, row, control, type); break;
        case BindCombo: WriteCombo(page, row, control, type); break;
        case BindPushButton:
            if (type == PrefType::Bool) SetButtonPushed(control, GetPrefInt(row.key) != 0);
            break;
        case BindCheckBox: SetWindowCheck(control, GetPrefInt(row.key) != 0); break;
        // Radio buttons of a group share one key and differ in row.value: with the preference at
        // 2, the row whose value is 2 is checked and the others are cleared.
        case BindRadio: SetWindowCheck(control, GetPrefInt(row.key) == row.value); break;
        case BindTrackBar:
            // Converts to tenths to match the range set by PrepareTrackBar: 1.5 puts the bar at
            // 15.
            SetTrackPosition(control, type == PrefType::Float ? static_cast<int>(GetPrefFloat(row.key) * 10)
                                                                : GetPrefInt(row.key));
            break;
        default: break;
    }
}

// A typed number is stored only inside the preference's range; a range of 0
// to 0 is none, and a maximum of 0 sets no upper bound.
bool IntInRange(const char* key, int value) {
    int32_t range[2];
    RangeOf(key, range);
    if (range[0] == 0 && range[1] == 0) return true;
    // With a range of {5, 0}, 3 is refused and 500 passes; with {1, 10}, 11 is refused.
    return value >= range[0] && (value <= range[1] || range[1] == 0);
}

std::string Limited(const std::string& text, size_t limit) { return text.substr(0, limit); }

}  // namespace

// Prepares the controls once, before values are written. It changes the table itself, correcting
// row kinds and marking combo rows, and UpdateControls and the event handlers read those results.
// The table ends at the row with id 0; rows without a key or without a control in this dialog are
// passed over.
void CDialogWindow::InitControls() {
    TranslateTexts(nullptr);
    for (ControlBinding* row = GetBindings(); row && row->id; ++row) {
        if (!row->key) continue;
        WindowHandle control = GetItem(row->id);
        if (!control) continue;
        const PrefType type = TypeOf(row->key);
        row->kind = KindOf(control, row->kind);
        if (row->kind == BindCombo) PrepareCombo(*row, control, type);
        else if (row->kind == BindTrackBar) PrepareTrackBar(*row, control, type);
    }
    // Claims the marker for this window with id 0, which matches no row, so the next update writes
    // every bound control.
    EditMarker() = {hwnd, 0};
}

// Writes the preferences into the controls, except the one the user is changing. The marker names
// the window and control of the last edit and is not cleared afterwards, so that control stays
// untouched by later updates until the marker moves on.
void CDialogWindow::UpdateControls() {
    if (updating) return;
    // Writing to a control can raise the same events as a user's change. While this is set the
    // handlers below return at once, so values being shown are not stored back.
    updating = 1;
    EditMarkerState& marker = EditMarker();
    for (ControlBinding* row = GetBindings(); row && row->id; ++row) {
        if (!row->key) continue;
        if (marker.window == hwnd) {
            if (marker.id == row->id) continue;
        } else {
            // The last edit was made in another window, so no row is skipped here and the old id
            // is forgotten.
            marker.id = 0;
        }
        WindowHandle control = GetItem(row->id);
        if (control) WriteControl(*this, *row, control, TypeOf(row->key));
    }
    // Lowered before OnUpdate runs, so the guard no longer holds there: code in OnUpdate that
    // calls UpdateControls unconditionally would recurse without end.
    updating = 0;
    OnUpdate();
    if (GetPrefInt("overall.ui.mode") == 2) RequestGuiRefresh(1, 0);
}

// Stores a click first, refreshes the controls next and calls OnCommand last, so OnCommand finds
// both preferences and controls up to date. The marker is not set, so the clicked control is
// itself redrawn from the preference.
bool CDialogWindow::OnClicked(int id, int, WindowHandle) {
    if (updating) return false;
    if (ControlBinding* row = FindBinding(id)) {
        const PrefType type = TypeOf(row->key);
        switch (row->kind) {
            case BindPushButton:
                // The preference is flipped, not read from the button; UpdateControls then shows
                // the button in or out to match.
                if (type == PrefType::Bool) SetPrefInt(row->key, GetPrefInt(row->key) == 0 ? 1 : 0);
                break;
            case BindCheckBox: SetPrefInt(row->key, IsChecked(id) ? 1 : 0); break;
            case BindRadio: SetPrefInt(row->key, row->value); break;
            default: break;
        }
        UpdateControls();
    }
    return OnCommand(id);
}

bool CDialogWindow::OnSelChange(int id, int, WindowHandle) {
    if (updating) return false;
    ControlBinding* row = FindBinding(id);
    if (!row) return OnSelChanged(id);
    WindowHandle control = GetItem(id);
    // This is the mark left by PrepareCombo, so InitControls must have run before the first
    // selection event.
    const bool dropList = row->value == 1;
    const std::string current = GetComboText(id, -1);
    switch (TypeOf(row->key)) {
        case PrefType::Int:
            // Mirrors WriteCombo: a drop-down list stores the item's position, an editable combo
            // box the number in its text. Empty text leaves the preference as it was.
            if (dropList) SetPrefInt(row->key, GetSelection(control));
            else if (!current.empty()) SetPrefInt(row->key, ParseLeadingInt(current));
            break;
        case PrefType::Enum: SetPrefInt(row->key, GetSelection(control)); break;
        case PrefType::Bool: SetPrefInt(row->key, GetSelection(control) != 0 ? 1 : 0); break;
        case PrefType::Float:
            if (!current.empty()) SetPrefFloat(row->key, static_cast<float>(ParseLeadingDouble(current)));
            break;
        case PrefType::String:
            if (!current.empty()) SetPrefString(row->key, current.c_str());
            break;
        default:
            SetPrefString(row->key, dropList ? current.c_str() : GetWindowText(control).c_str());
            break;
    }
    EditMarker() = {hwnd, id};
    UpdateControls();
    return OnSelChanged(id);
}

bool CDialogWindow::OnEditChange(int id, int, WindowHandle) {
    if (updating) return false;
    ControlBinding* row = nullptr;
    PrefType type = PrefType::None;
    // The table is searched here instead of through FindBinding because one id may have several
    // rows. With a Bool row that enables a field and an Int row that holds its number, the Bool
    // row must be passed over.
    for (ControlBinding* r = GetBindings(); r && r->id; ++r) {
        if (r->id != id || !r->key) continue;
        type = TypeOf(r->key);
        if (type == PrefType::Int || type == PrefType::Float || IsTextType(type)) {
            row = r;
            break;
        }
    }
    if (!row) return OnEditChanged(id);
    const std::string text = GetItemText(id);
    switch (type) {
        case PrefType::Int: {
            // Eleven characters are enough for the longest 32-bit number, -2147483648.
            int value = ParseLeadingInt(Limited(text, 11));
            // A number outside the range stays visible but is not stored. With a range of {10,
            // 100}, typing 50 first gives 5, which is refused, and then 50, which is stored.
            if (IntInRange(row->key, value)) SetPrefInt(row->key, value);
            break;
        }
        case PrefType::Float:
            SetPrefFloat(row->key, static_cast<float>(ParseLeadingDouble(Limited(text, 63))));
            break;
        case PrefType::String: SetPrefString(row->key, Limited(text, 511).c_str()); break;
        default:
            // The placeholder shown for an empty folder is never stored.
            if (text.empty() || text[0] != '<') SetPrefString(row->key, Limited(text, 511).c_str());
            break;
    }
    // Set before the update so that the field being typed in is not rewritten. Otherwise a
    // half-typed number such as "1." could be replaced by its formatted value under the cursor.
    EditMarker() = {hwnd, id};
    UpdateControls();
    return OnEditChanged(id);
}

bool CDialogWindow::OnScroll(int id, int code) {
    // Intermediate positions of a drag are ignored, so the preference is stored once, when the
    // movement ends.
    if (updating || code != ScrollEnd) return false;
    ControlBinding* row = FindBinding(id);
    if (!row) {
        OnScrolled(id, code);
        return false;
    }
    const int position = GetTrackPosition(GetItem(id));
    switch (TypeOf(row->key)) {
        case PrefType::Int:
        case PrefType::Enum: SetPrefInt(row->key, position); break;
        // The reverse of the scaling in WriteControl: position 15 is stored as 1.5.
        case PrefType::Float: SetPrefFloat(row->key, static_cast<float>(position * 0.1)); break;
        default: break;
    }
    EditMarker() = {hwnd, id};
    UpdateControls();
    OnScrolled(id, code);
    return true;
}
