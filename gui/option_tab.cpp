#include "gui/option_tab.h"

#include <wx/bookctrl.h>

CDialogWindow* COptionTab::CreateSubTab(int, WindowHandle tabControl) {
    if (auto* tabs = dynamic_cast<wxBookCtrlBase*>(tabControl)) tabs->DeleteAllPages();
    return nullptr;
}
