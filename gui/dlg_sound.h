// CDlgSound: option page 6 (dialog 310), the sound of a transcode: the
// channels, their mapping, gain, normalisation and delay. CDlgAudioCfg is its
// second layout (dialog 306), with the audio stream choice and one delay for
// every channel; the device plug-in window shows it.
#pragma once

#include "gui/option_tab.h"

class CDlgSound : public COptionTab {
public:
    CDlgSound();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
    bool OnScrolled(int id, int code) override;

private:
    // Refills a list with "Channel 1" to "Channel count"; item 0 selected.
    void FillChannelList(int id, int count);
};

class CDlgAudioCfg final : public CDlgSound {
public:
    CDlgAudioCfg();
};
