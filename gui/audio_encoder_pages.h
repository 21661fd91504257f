// The audio encoder pages of the audio tab's strip (strip index = encoder
// type + 1), each bound to its encoder's "audioenc." keys, and the
// placeholder page for encoders without settings of their own here.
#pragma once

#include "gui/audio_encoder_page.h"

#include <string>

class CDlgLameMP3 final : public CAudioEncoderPage {
public:
    CDlgLameMP3();
    // While a preset is chosen the rate, mode and channel rows are off.
    ControlBinding* GetBindings() override;
    void OnUpdate() override;
};

class CDlgVorbis final : public CAudioEncoderPage {
public:
    CDlgVorbis();
};

class CDlgNeroRefEnc final : public CAudioEncoderPage {
public:
    CDlgNeroRefEnc();
};

class CDlgFaac final : public CAudioEncoderPage {
public:
    CDlgFaac();
};

class CDlgAACPlus final : public CAudioEncoderPage {
public:
    CDlgAACPlus();
    bool OnInit() override;
    // Fits the mode and type to the bitrate shown.
    void OnUpdate() override;
    // The plug-in's browse button.
    bool OnCommand(int id) override;
};

class CDlg3GPP final : public CAudioEncoderPage {
public:
    CDlg3GPP();
};

class CDlgHelixMP3 final : public CAudioEncoderPage {
public:
    CDlgHelixMP3();
};

class CDlgFIIS final : public CAudioEncoderPage {
public:
    CDlgFIIS();
    // The bitrate is set only in constant-bitrate mode.
    void OnUpdate() override;
};

class CDlgMusePack final : public CAudioEncoderPage {
public:
    CDlgMusePack();
};

class CDlgSpeex final : public CAudioEncoderPage {
public:
    CDlgSpeex();
};

class CDlgAMR final : public CAudioEncoderPage {
public:
    CDlgAMR();
    void OnUpdate() override;
    // Choosing the codec sets the rate and the channels it takes.
    bool OnCommand(int id) override;
};

class CDlgFFMPEG final : public CAudioEncoderPage {
public:
    CDlgFFMPEG();
    bool OnInit() override;
};

class CDlgWavPack final : public CAudioEncoderPage {
public:
    CDlgWavPack();
    // The hybrid bitrate and the correction file belong to hybrid mode.
    void OnUpdate() override;
};

class CDlgFlac final : public CAudioEncoderPage {
public:
    CDlgFlac();
};

class CDlgApe final : public CAudioEncoderPage {
public:
    CDlgApe();
};

class CDlgAls final : public CAudioEncoderPage {
public:
    CDlgAls();
};

class CDlgPcm final : public CAudioEncoderPage {
public:
    CDlgPcm();
};

class CDlgGeneric final : public CAudioEncoderPage {
public:
    CDlgGeneric();
};

// The page of an encoder without settings here: its one button opens that
// encoder's settings page of the local web interface.
class CDlgNull final : public COptionTab {
public:
    // encoder: an AudioEncoderType; the caption is its item text.
    explicit CDlgNull(int encoder);
    bool OnClicked(int id, int code, WindowHandle control) override;

    int encoder() const { return encoder_; }

private:
    int encoder_;
    std::string caption_;
};

// The page of that strip index (encoder type + 1): the encoder's own page,
// else a CDlgNull; null below 1. The caller owns it.
COptionTab* CreateAudioEncoderPage(int stripIndex);
