/*
 * Gives pages without sub-pages their default: clear the strip, make nothing.
 */
#include "gui/option_tab.h"

#include "gui/tab_strip.h"

CDialogWindow* COptionTab::CreateSubTab(int, WindowHandle tabControl) {
    if (auto* tabs = dynamic_cast<CTabStrip*>(tabControl)) tabs->DeleteAllTabs();
    return nullptr;
}
