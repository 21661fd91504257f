/*
 * Turns a dialog template into a tree of toolkit windows. BuildDialogWindow chooses the outer
 * window, sets its font, sizes it and then has MakeControl create each control inside the client
 * window. Template measures are dialog units, which the toolkit converts by the window's font, so
 * the font has to be set before anything is sized or placed. In a frame the controls hang from an
 * inner panel, and ClientWindowOf finds that panel again for callers that hold only the outer
 * window.
 */
#include "gui/dialog_builder.h"

#include "gui/tab_strip.h"
#include "gui/toolkit_controls.h"

#include <wx/bitmap.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>

long TopLevelStyle(uint32_t style) {
    long made = 0;
    // The caption is compared with its whole mask, so a style holding just part of those bits gets
    // no title bar; the tests below accept a bit on its own.
    if ((style & StyleCaption) == StyleCaption) made |= wxCAPTION;
    if (style & StyleSysMenu) made |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (style & StyleThickFrame) made |= wxRESIZE_BORDER;
    if (style & StyleMinimizeBox) made |= wxMINIMIZE_BOX;
    if (style & StyleMaximizeBox) made |= wxMAXIMIZE_BOX;
    if (style & StyleSystemModal) made |= wxSTAY_ON_TOP;
    return made;
}

namespace {

// Template texts are UTF-8, and a control without a text carries null, which becomes an empty
// string.
wxString Text(const char* text) { return wxString::FromUTF8(text ? text : ""); }

wxWindow* MakeControl(wxWindow* parent, const ControlTemplate& c, const CResourceModule& module) {
    // Uses the parent's font: if its average character is 8 by 16 pixels, a control at (70, 5)
    // lands at (140, 10), as horizontal units are quarters of the width and vertical ones eighths
    // of the height.
    const wxPoint at = parent->ConvertDialogToPixels(wxPoint(c.x, c.y));
    const wxSize size = parent->ConvertDialogToPixels(wxSize(c.width, c.height));
    // A combo box's template height is that of its dropped list; the control keeps its own.
    const wxSize comboSize(size.x, wxDefaultCoord);
    const uint32_t s = c.style;
    const int id = c.id;
    switch (c.kind) {
        case ControlKind::Static: {
            // Centring wins when both alignment bits are set. The no-autoresize style used below
            // keeps the template's size when the text is changed later.
            long align = s & CtlCenter ? wxALIGN_CENTRE_HORIZONTAL : s & CtlRight ? wxALIGN_RIGHT : wxALIGN_LEFT;
            if (s & CtlNoPrefix) {
                auto* label = new CPlainLabel(parent, id, wxEmptyString, at, size, align | wxST_NO_AUTORESIZE);
                // Set after construction because SetLabelText shows '&' as a character, while a
                // label given to a constructor takes it as the mark of a shortcut letter.
                label->SetLabelText(Text(c.text));
                return label;
            }
            return new wxStaticText(parent, id, Text(c.text), at, size, align | wxST_NO_AUTORESIZE);
        }
        case ControlKind::PushButton: {
            long style = s & CtlFlat ? wxBORDER_NONE : 0;
            // An image decides first: such a button ignores its text and the toggle and default
            // bits. If the module lacks the image, the button is still made, with an empty bitmap,
            // so its id can be found.
            if (c.image) {
                const ImageResource* image = module.FindImage(c.image);
                return new wxBitmapButton(parent, id, image ? wxBitmap(image->xpm) : wxBitmap(), at, size, style);
            }
            if (s & CtlToggle) return new wxToggleButton(parent, id, Text(c.text), at, size, style);
            auto* button = new wxButton(parent, id, Text(c.text), at, size, style);
            if (s & CtlDefault) button->SetDefault();
            return button;
        }
        case ControlKind::CheckBox:
            return new wxCheckBox(parent, id, Text(c.text), at, size,
                                  s & CtlThreeState ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER : wxCHK_2STATE);
        case ControlKind::RadioButton:
            // wxRB_GROUP starts a new group, and the radio buttons created after it join until the
            // next one that has it. The order of rows in the template therefore decides which
            // buttons exclude each other.
            return new wxRadioButton(parent, id, Text(c.text), at, size, s & CtlGroup ? wxRB_GROUP : 0);
        case ControlKind::Edit: {
            long style = (s & CtlMultiline ? wxTE_MULTILINE : 0) | (s & CtlReadOnly ? wxTE_READONLY : 0) |
                         (s & CtlPassword ? wxTE_PASSWORD : 0);
            return new wxTextCtrl(parent, id, Text(c.text), at, size, style);
        }
        case ControlKind::ComboBox:
            return new wxComboBox(parent, id, Text(c.text), at, comboSize, 0, nullptr, s & CtlSort ? wxCB_SORT : 0);
        case ControlKind::DropList:
            return new wxChoice(parent, id, at, comboSize, 0, nullptr, s & CtlSort ? wxCB_SORT : 0);
        case ControlKind::ListBox:
            return new wxListBox(parent, id, at, size, 0, nullptr,
                                 (s & CtlMultiSelect ? wxLB_EXTENDED : wxLB_SINGLE) | (s & CtlSort ? wxLB_SORT : 0));
        case ControlKind::TrackBar:
            // Starts at 0 in a range of 0 to 100; a page that needs other limits has to set them
            // afterwards.
            return new wxSlider(parent, id, 0, 0, 100, at, size, s & CtlVertical ? wxSL_VERTICAL : wxSL_HORIZONTAL);
        case ControlKind::Icon: {
            const ImageResource* image = module.FindImage(c.image);
            wxBitmap bitmap = image ? wxBitmap(image->xpm) : wxBitmap();
            return new wxStaticBitmap(parent, id, bitmap, at, size);
        }
        case ControlKind::ListView:
            return new wxListCtrl(parent, id, at, size, wxLC_REPORT | wxBORDER_SUNKEN);
        case ControlKind::TabStrip:
            return new CTabStrip(parent, id, at, size);
        case ControlKind::Tree:
            // A hidden root lets the tree hold several top-level items.
            return new wxTreeCtrl(parent, id, at, size,
                                  wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxBORDER_SUNKEN);
        case ControlKind::Progress:
            return new wxGauge(parent, id, 100, at, size, wxGA_HORIZONTAL | wxGA_SMOOTH);
    }
    // Reached for a kind with no case above; BuildDialogWindow skips the null and goes on with the
    // next control.
    return nullptr;
}

}  // namespace

WindowHandle BuildDialogWindow(const DialogTemplate& dialog, const CResourceModule& module, WindowHandle parent,
                               bool modal) {
    wxWindow* window = nullptr;
    wxWindow* client = nullptr;
    // A page is created hidden at its parent's client origin, so whoever places it also has to
    // show it. It goes into the client window, not the frame, to sit among the parent's other
    // controls.
    if (dialog.style & StyleChild) {
        if (!parent) return nullptr;
        window = client = new wxPanel(ClientWindowOf(parent), wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxTAB_TRAVERSAL);
        // A page paints its own background: what a page shown there before drew would stay otherwise.
        window->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        window->Hide();
    } else if (modal || !dialog.menu) {
        // Without wxDIALOG_NO_PARENT the toolkit would pick the application's main window as
        // parent when none is given.
        long style = TopLevelStyle(dialog.style) | (parent ? 0 : wxDIALOG_NO_PARENT);
        window = client = new wxDialog(parent, wxID_ANY, Text(dialog.caption), wxDefaultPosition, wxDefaultSize, style);
    } else {
        // Floating on the parent is asked for only when there is one, as the toolkit requires a
        // parent for that style.
        window = new wxFrame(parent, wxID_ANY, Text(dialog.caption), wxDefaultPosition, wxDefaultSize,
                             TopLevelStyle(dialog.style) | (parent ? wxFRAME_FLOAT_ON_PARENT : 0));
        // As the frame's only child the panel is stretched to fill it, and it gives the controls
        // the keyboard navigation a bare frame lacks.
        client = new CClientPanel(window, wxID_ANY);
    }
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A size of zero or less keeps the system font's own size.
    if (dialog.pointSize > 0) font.SetPointSize(dialog.pointSize);
    window->SetFont(font);
    client->SetFont(font);
    // Sizes the inside, without title bar and borders. With an 8 by 16 pixel average character, a
    // template of 319 by 226 units becomes 638 by 452 pixels.
    window->SetClientSize(client->ConvertDialogToPixels(wxSize(dialog.width, dialog.height)));
    // Creation order follows the template and becomes the Tab order, so moving a row changes
    // keyboard navigation as well.
    for (const ControlTemplate& c : dialog.controls) {
        wxWindow* control = MakeControl(client, c, module);
        if (!control) continue;
        if (c.style & CtlHidden) control->Hide();
        if (c.style & CtlDisabled) control->Disable();
    }
    return window;
}

WindowHandle ClientWindowOf(WindowHandle window) {
    if (!window) return nullptr;
    // Looks at direct children only. Dialogs and pages made here have no such panel and so come
    // back themselves.
    for (wxWindow* child : window->GetChildren())
        if (dynamic_cast<CClientPanel*>(child)) return child;
    return window;
}
