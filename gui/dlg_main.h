// CDlgMain: the main window of the simple, normal and expert interface modes
// (dialog 101). For now it has its caption and a status bar of three parts.
#pragma once

#include "gui/dlg_main_base.h"

class CDlgMain : public CDlgMainBase {
public:
    WindowHandle CreateMainWindow() override;
    bool OnExit() override;
    bool OnInit() override;
    bool OnSize(int width, int height) override;
};
