// CDlgSummary: the page (dialog 208) whose tree tells what the current
// settings will make of the current task.
#pragma once

#include "gui/option_tab.h"

class CDlgSummary final : public COptionTab {
public:
    CDlgSummary();

    void OnUpdate() override;
    bool OnSize(int width, int height) override;
    bool FillsTabArea() override { return true; }
};
