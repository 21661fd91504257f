// Toolkit windows that carry a meaning of the window model.
#pragma once

#include <wx/panel.h>
#include <wx/stattext.h>

// A static text whose '&' characters are shown, not taken as mnemonics.
class CPlainLabel final : public wxStaticText {
public:
    using wxStaticText::wxStaticText;
};

// The client area of a top-level frame made from a dialog template: the
// template's controls are its children, and lookups by id go through it.
class CClientPanel final : public wxPanel {
public:
    using wxPanel::wxPanel;
};
