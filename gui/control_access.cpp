/*
 * Lets callers treat controls of different toolkit classes alike by testing a handle's real class
 * at run time with dynamic_cast. A null handle or a control of an unsuitable class gives a neutral
 * result (empty text, false, 0 or -1), and a setter then does nothing, so callers need no check of
 * their own. Text enters and leaves as UTF-8 through two small converters, and the item-list calls
 * share one cast to the toolkit's item container. Nothing is cached here: the controls themselves
 * hold the state.
 */
#include "gui/control_access.h"

#include "gui/tab_strip.h"
#include "gui/toolkit_controls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

namespace {

// A null pointer counts as empty text, so the setters accept one. FromUTF8 also yields an empty
// string for bytes that are not valid UTF-8.
wxString ToolkitText(const char* text) { return wxString::FromUTF8(text ? text : ""); }
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// A cross cast: the container is a second base beside the window class, so a static cast from the
// handle would not do. It gives null for controls without an item list and for a null handle.
wxItemContainer* Items(WindowHandle control) { return dynamic_cast<wxItemContainer*>(control); }

}  // namespace

ControlClass ClassifyControl(WindowHandle control) {
    if (!control) return ControlClass::Other;
    // Must come before the wxChoice test: under GTK a wxComboBox is also a wxChoice and would be
    // classified as a plain drop-down list.
    if (dynamic_cast<wxComboBox*>(control)) return ControlClass::ComboEditable;
    if (dynamic_cast<wxChoice*>(control)) return ControlClass::ComboDropList;
    if (dynamic_cast<wxListBox*>(control)) return ControlClass::ListBox;
    if (dynamic_cast<wxSlider*>(control)) return ControlClass::TrackBar;
    if (dynamic_cast<wxCheckBox*>(control)) return ControlClass::CheckBox;
    if (dynamic_cast<wxRadioButton*>(control)) return ControlClass::RadioButton;
    if (dynamic_cast<wxButton*>(control) || dynamic_cast<wxToggleButton*>(control)) return ControlClass::PushButton;
    if (dynamic_cast<wxTextCtrl*>(control)) return ControlClass::Edit;
    if (dynamic_cast<wxStaticText*>(control)) return ControlClass::Static;
    return ControlClass::Other;
}

std::string GetWindowText(WindowHandle window) {
    if (!window) return std::string();
    // Covers text fields and editable combo boxes. It precedes the wxChoice test so that a combo
    // box returns what was typed, even when no list item matches it.
    if (auto* entry = dynamic_cast<wxTextEntry*>(window)) return Utf8(entry->GetValue());
    if (auto* choice = dynamic_cast<wxChoice*>(window)) return Utf8(choice->GetStringSelection());
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) return Utf8(top->GetTitle());
    return Utf8(window->GetLabel());
}

void SetWindowText(WindowHandle window, const char* text) {
    if (!window) return;
    wxString value = ToolkitText(text);
    if (auto* entry = dynamic_cast<wxTextEntry*>(window)) {
        // SetValue raises a text event just as typing does, so a caller that also handles edits
        // needs a guard flag around this call.
        entry->SetValue(value);
    } else if (auto* choice = dynamic_cast<wxChoice*>(window)) {
        // Selects the item with this text; when no item matches, the selection stays as it was.
        choice->SetStringSelection(value);
    } else if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) {
        top->SetTitle(value);
    } else if (auto* label = dynamic_cast<CPlainLabel*>(window)) {
        label->SetLabelText(value);
    } else {
        window->SetLabel(value);
    }
}

bool IsWindowChecked(WindowHandle control) {
    // The undetermined state of a three-state box reads as unchecked. The three-state getter works
    // for two-state boxes as well.
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) return box->Get3StateValue() == wxCHK_CHECKED;
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) return radio->GetValue();
    if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) return toggle->GetValue();
    return false;
}

void SetWindowCheck(WindowHandle control, bool on) {
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) box->Set3StateValue(on ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) radio->SetValue(on);
    else if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) toggle->SetValue(on);
}

void SetButtonPushed(WindowHandle control, bool pushed) {
    if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) toggle->SetValue(pushed);
}

int GetItemCount(WindowHandle control) {
    wxItemContainer* items = Items(control);
    return items ? static_cast<int>(items->GetCount()) : 0;
}

int GetSelection(WindowHandle control) {
    wxItemContainer* items = Items(control);
    return items ? items->GetSelection() : -1;
}

void SetSelection(WindowHandle control, int index) {
    wxItemContainer* items = Items(control);
    if (!items) return;
    // An index outside the list clears the selection. List boxes have their own call for this,
    // which also covers those with several items selected.
    if (index >= 0 && index < static_cast<int>(items->GetCount())) items->SetSelection(index);
    else if (auto* list = dynamic_cast<wxListBox*>(control)) list->DeselectAll();
    else items->SetSelection(wxNOT_FOUND);
}

std::string GetItemString(WindowHandle control, int index) {
    wxItemContainer* items = Items(control);
    if (!items || index < 0 || index >= static_cast<int>(items->GetCount())) return std::string();
    return Utf8(items->GetString(static_cast<unsigned>(index)));
}

void AddItemString(WindowHandle control, const char* text) {
    if (wxItemContainer* items = Items(control)) items->Append(ToolkitText(text));
}

void ClearItems(WindowHandle control) {
    if (wxItemContainer* items = Items(control)) items->Clear();
}

void DeleteItem(WindowHandle control, int index) {
    wxItemContainer* items = Items(control);
    // The index is checked here because the toolkit treats a bad one as a programming error rather
    // than ignoring it.
    if (items && index >= 0 && index < static_cast<int>(items->GetCount())) items->Delete(static_cast<unsigned>(index));
}

void SetTrackRange(WindowHandle control, int minimum, int maximum) {
    if (auto* slider = dynamic_cast<wxSlider*>(control)) slider->SetRange(minimum, maximum);
}

int GetTrackPosition(WindowHandle control) {
    auto* slider = dynamic_cast<wxSlider*>(control);
    return slider ? slider->GetValue() : 0;
}

void SetTrackPosition(WindowHandle control, int position) {
    if (auto* slider = dynamic_cast<wxSlider*>(control)) slider->SetValue(position);
}

// Searches depth first in child order and returns the first match, so an id inside an earlier
// panel or tab strip wins over the same id on a later sibling. Other containers are not entered.
WindowHandle FindChildControl(WindowHandle parent, int id) {
    if (!parent) return nullptr;
    for (wxWindow* child : parent->GetChildren()) {
        // Dialogs owned by the parent are among its children too, but their ids belong to another
        // window.
        if (child->IsTopLevel()) continue;
        if (child->GetId() == id) return child;
        // A tab strip hosts controls of its owner (the log under the expert tabs, ...).
        if (dynamic_cast<CClientPanel*>(child) || dynamic_cast<CTabStrip*>(child))
            if (WindowHandle inside = FindChildControl(child, id)) return inside;
    }
    return nullptr;
}
