// CDlgOutput: option page 1 (dialog 242), how tasks run: the test phase, the
// working folder, priority, what to do with an existing output, parallel
// jobs, the processor cores of each kind of child process and the encoding
// speed limit. Its sub-pages are automation, tagging and the plug-in list.
#pragma once

#include "gui/option_tab.h"

#include <cstdint>

enum TaskingPageId : int {
    DialogTasking = 242,
    TaskingTestPhaseCheck = 1152,
    TaskingSpeedCheck = 1066,
    TaskingSpeedTrackBar = 1084,
    TaskingTempFolderEdit = 1047,
    TaskingBrowseButton = 1029,
    TaskingDefaultButton = 1082,
    TaskingOverwriteList = 1252,
    TaskingParallelList = 1251,
    TaskingPriorityList = 1249,
    TaskingCoreKindList = 1250,
    TaskingFirstCoreBox = 2000,  // boxes 2000 to 2015: cores 0 to 15
    TaskingAllCoresBox = 1093,
};

constexpr int kCoreBoxCount = 16;

class CDlgOutput final : public COptionTab {
public:
    CDlgOutput();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnScroll(int id, int code) override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
    CDialogWindow* CreateSubTab(int index, WindowHandle tabControl) override;

private:
    // The affinity key of the kind list 1250 shows.
    const char* AffinityKey();
    void StoreSpeed(float factor);
    void ShowSpeedText(float factor);
};

// The affinity mask after a core box changed: only core's bit follows the
// box; the bits of cores without a box stay (a stored 0 reads as every core
// of the machine), and a mask naming every core is stored as 0.
uint32_t ChangedCoreMask(uint32_t stored, int coreCount, int core, bool on);
// Whether every core of the machine is in the mask (0 means all).
bool MaskHasEveryCore(uint32_t mask, int coreCount);
