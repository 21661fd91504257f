// The video encoder pages of the video tab's sub-page strip, one per encoder
// with settings of its own. Each binds its encoder's "videoenc." keys; its
// "_advanced" button opens the settings page of that subtree, or, on the
// pages with a menu of switches, shows the menu (an item turns its key on
// or off; "more_params" opens the settings page).
#pragma once

#include "gui/option_tab.h"

class CVideoEncoderPage : public COptionTab {
public:
    bool OnCommand(int id) override;
    bool OnMenuCommand(int id) override;

protected:
    // menuKeys: null-terminated, "" for a separator; null for no menu.
    CVideoEncoderPage(int dialog, const char* caption, const char* subtree, const char* const* menuKeys);
    // A page whose settings may come from a file: the file control and the
    // "use file" check follow whether presetKey names one. Whether it does.
    bool ShowPresetFileChosen(const char* presetKey);

private:
    const char* subtree_;
    const char* const* menuKeys_;
};

class CDlgX264 final : public CVideoEncoderPage {
public:
    CDlgX264();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
    bool OnInit() override;
};

class CDlgCuda final : public CVideoEncoderPage {
public:
    CDlgCuda();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnSelChanged(int id) override;
    bool OnInit() override;
};

class CDlgIntelEnc final : public CVideoEncoderPage {
public:
    CDlgIntelEnc();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnSelChanged(int id) override;
    bool OnInit() override;
};

class CDlgJMEnc final : public CVideoEncoderPage {
public:
    CDlgJMEnc();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;

private:
    void BrowseConfiguration();
};

class CDlgXvid final : public CVideoEncoderPage {
public:
    CDlgXvid();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
};

class CDlgVPXEncoder final : public CVideoEncoderPage {
public:
    CDlgVPXEncoder();
    ControlBinding* GetBindings() override;
    bool OnInit() override;
};

class CDlgFFmpeg final : public CVideoEncoderPage {
public:
    CDlgFFmpeg();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnInit() override;

private:
    void AddPresetFileFromDialog();
};

// Video for Windows has no codec manager here: the compressor list shows
// what the installed lister gives (gui/vfw_compressors.h), none by default.
class CDlgVfw final : public CVideoEncoderPage {
public:
    CDlgVfw();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnSelChanged(int id) override;
    bool OnInit() override;
};

class CDlgImageSeq final : public COptionTab {
public:
    CDlgImageSeq();
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnInit() override;
};

class CDlgMEncoder final : public CVideoEncoderPage {
public:
    CDlgMEncoder();
    ControlBinding* GetBindings() override;
};
