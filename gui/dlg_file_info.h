// CDlgFileInfo: the media-information window of a task (dialog 201), one
// modeless window that each ShowTask refills: the task's tags, size, range
// and disc root, and the media-information tool's report. It keeps nothing
// of the task, so a task freed afterwards leaves it as it was. GUI thread.
#pragma once

#include "gui/dialog_window.h"

struct Task;

class CDlgFileInfo : public CDialogWindow {
public:
    CDlgFileInfo();

    // Opens the window under the main window when it is not open, scans the task and fills it.
    void ShowTask(Task* task);

    bool OnInit() override;
    bool OnCommand(int id) override;
};

CDlgFileInfo& TheFileInfoWindow();
