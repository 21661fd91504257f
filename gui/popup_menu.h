// Shows a menu as a popup and answers the command the user chose.
#pragma once

#include "gui/window_messages.h"

struct Menu;
class wxPoint;

// Shows the menu at the screen point (null: at the mouse) over the window and
// waits until it closes; the chosen command id, or 0 when none was chosen.
int ShowPopupMenuAt(WindowHandle window, const Menu& menu, const wxPoint* screenPoint);
