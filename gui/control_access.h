// Reading and writing the toolkit's controls by handle: texts, checks, item
// lists, track bars. All of it runs on the GUI thread.
#pragma once

#include "gui/window_messages.h"

#include <string>

// What a control is, as the bindings classify it.
enum class ControlClass {
    Other,
    Static,
    Edit,
    ComboEditable,
    ComboDropList,
    ListBox,
    TrackBar,
    PushButton,   // plain and toggle buttons
    CheckBox,     // two- and three-state check boxes
    RadioButton,
};

ControlClass ClassifyControl(WindowHandle control);

// The text of a window: a field's value, a drop-down list's selected item, a
// label, or a top-level window's title. UTF-8.
std::string GetWindowText(WindowHandle window);
void SetWindowText(WindowHandle window, const char* text);

bool IsWindowChecked(WindowHandle control);
void SetWindowCheck(WindowHandle control, bool on);
// A toggle button shown pushed in or out; plain buttons cannot show it.
void SetButtonPushed(WindowHandle control, bool pushed);

// Item lists of combo boxes, drop-down lists and list boxes. An index out of
// range selects nothing; a missing item reads as "".
int GetItemCount(WindowHandle control);
int GetSelection(WindowHandle control);
void SetSelection(WindowHandle control, int index);
std::string GetItemString(WindowHandle control, int index);
void AddItemString(WindowHandle control, const char* text);
void ClearItems(WindowHandle control);
void DeleteItem(WindowHandle control, int index);

void SetTrackRange(WindowHandle control, int minimum, int maximum);
int GetTrackPosition(WindowHandle control);
void SetTrackPosition(WindowHandle control, int position);

// The direct child with that control id, or null.
WindowHandle FindChildControl(WindowHandle parent, int id);
