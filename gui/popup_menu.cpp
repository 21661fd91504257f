/*
 * Builds a temporary toolkit menu, runs it modally and translates the chosen toolkit id back to a
 * command.
 */
#include "gui/popup_menu.h"

#include "gui/menu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <memory>

int ShowPopupMenuAt(WindowHandle window, const Menu& menu, const wxPoint* screenPoint) {
    if (!window) return 0;
    std::unique_ptr<wxMenu> shown(BuildToolkitMenu(menu));
    // The toolkit expects client coordinates; wxDefaultPosition means the mouse position.
    wxPoint at = screenPoint ? window->ScreenToClient(*screenPoint) : wxDefaultPosition;
    int command = window->GetPopupMenuSelectionFromUser(*shown, at);
    return command == wxID_NONE ? 0 : CommandOfToolkitMenuId(command);
}
