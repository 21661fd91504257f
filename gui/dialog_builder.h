// Makes toolkit windows from dialog templates: a page (StyleChild) becomes a
// panel inside its parent, a modal dialog a toolkit dialog, a modeless
// top-level one a dialog too, or a frame when the template has a menu bar.
#pragma once

#include "gui/resources.h"

// The window, without its events bound; null when a page has no parent.
WindowHandle BuildDialogWindow(const DialogTemplate& dialog, const CResourceModule& module, WindowHandle parent,
                               bool modal);
// The toolkit style of a top-level window with these WindowStyle bits.
long TopLevelStyle(uint32_t style);
// The window that holds a window's controls: a frame's client panel, else the window itself.
WindowHandle ClientWindowOf(WindowHandle window);
