// CDlgVideoOption: option page 2 (dialog 107), the video side of the next
// transcode: video on or off, format, rate mode and its value, source and
// encoder (each by hand or automatic), stream copy and the stream of the
// current task that is decoded. Its sub-pages are the summary and one page
// per video encoder.
#pragma once

#include "gui/option_tab.h"

class CDlgVideoOption final : public COptionTab {
public:
    CDlgVideoOption();

    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
    bool OnInit() override;
    CDialogWindow* CreateSubTab(int index, WindowHandle tabControl) override;

    // Stores a value typed or picked in the value box into the preference of
    // the rate kind the box shows.
    void SetRateValue(int value);

private:
    // The rate-kind list's entry, 0 when none is selected.
    int RateKindEntry();
    void UpdateRateControls();
    void UpdateEnabledStates();
    void UpdateStreamList();
    void OpenEncoderSettings();
};

// A new page object, not yet created, for sub-page strip index 1 to 10; the
// summary page for any other index. Null only when memory runs out.
COptionTab* CreateVideoEncoderPage(int index);
