// COptionTab: an option page that can make sub-pages for a tab strip of its own.
#pragma once

#include "gui/dialog_window.h"

class COptionTab : public CDialogWindow {
public:
    // With an index below 0 and a tab control, an override fills the strip
    // with its sub-pages' titles, selects the one that fits the preferences
    // and takes its index; then it makes a new sub-page object for the index
    // (the caller shows and owns it), or answers null. The base empties the
    // tab control and answers null.
    virtual CDialogWindow* CreateSubTab(int index, WindowHandle tabControl);
};
