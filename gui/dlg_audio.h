// CDlgAudio: option page 3 (dialog 109), the audio side of a transcode:
// whether audio is made, its source, format and encoder (by hand or
// automatically), stream copy, the output sample rate, the current task's
// audio stream or external audio file, dual audio and ReplayGain. Its strip
// holds the summary and one page per audio encoder (index = encoder + 1).
#pragma once

#include "gui/option_tab.h"

#include <string>

class CDlgAudio final : public COptionTab {
public:
    CDlgAudio();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
    CDialogWindow* CreateSubTab(int index, WindowHandle tabControl) override;

    // Fills the sample-rate box: "original", then the preset rates in Hz.
    void FillSampleRates();
    // The text of the rate box (the rate it reads as, 0 for none) or of the
    // external-file box (the current task's audio file, unless it runs).
    void StoreEditText(int id, const std::string& text);

private:
    // When the chosen encoder cannot produce the format, the first format it can.
    void FollowEncoderWithFormat();
    void ChooseExternalFile();
    void ShowRate();
    // Our own write of a box, unless the user is typing in it.
    void SetTextUnlessEdited(int id, const char* text);
    void UpdateTaskControls(bool audioOn);
};
