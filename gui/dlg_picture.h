// CDlgPicture: option page 5 (dialog 209), the picture settings: output size,
// frame rate, colour space, aspect ratio, cropping and the filter stage, for
// the preferences or for the selected tasks; its sub-pages are the effects,
// scale, thumbnail, stack and logo pages.
#pragma once

#include "gui/option_tab.h"

#include <string>

class CDlgPicture final : public COptionTab {
public:
    CDlgPicture();

    bool OnInit() override;
    void OnUpdate() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
    ControlBinding* GetBindings() override;
    CDialogWindow* CreateSubTab(int index, WindowHandle tabControl) override;

    // Takes a typed or chosen text of the size, rate, aspect or crop control;
    // false for another control. A text that does not read changes nothing.
    bool ApplyText(int id, const std::string& text);

    // The frame-rate box is in its third state: rates go to the selected tasks.
    bool perTaskFrameRate = false;

private:
    void ApplySize(const std::string& text);
    void SetTextIfChanged(int id, const std::string& text);
};
