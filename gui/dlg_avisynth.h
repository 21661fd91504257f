// CDlgAviSynth: option page 10 (dialog 308), how AviSynth scripts are made
// for sources: the script template, the source filter, a forced FourCC and
// whether the generated script is kept.
#pragma once

#include "gui/option_tab.h"

enum AviSynthPageId : int {
    DialogAviSynth = 308,
    AviSynthTemplateEdit = 1274,
    AviSynthTemplateButton = 1278,
    AviSynthSourceList = 1072,
    AviSynthFourccEdit = 1090,
    AviSynthKeepScriptCheck = 1275,
};

class CDlgAviSynth final : public COptionTab {
public:
    CDlgAviSynth();

    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
};
