// CDlgScreenshot: the thumbnail page (dialog 319). Its controls are those of
// the image-sequence encoder page, which uses these same operations.
#pragma once

#include "gui/option_tab.h"

class CDlgScreenshot final : public COptionTab {
public:
    CDlgScreenshot();
    ControlBinding* GetBindings() override;
    bool OnInit() override;
    void OnUpdate() override;
    bool OnCommand(int id) override;
};

// The operations shared with the image-sequence page: they act on any page
// that has the controls 1089, 1101, 1160 and 1299.
void InitImageSequenceControls(CDialogWindow& page);
void UpdateImageSequenceControls(CDialogWindow& page);
bool ImageSequenceCommand(CDialogWindow& page, int id);
