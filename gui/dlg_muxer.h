// CDlgMuxer: option page 4 (dialog 108), the output container, whether and
// which multiplexer joins the streams, and an optional second multiplexing
// pass; its sub-pages are the summary and one small page per multiplexer.
#pragma once

#include "gui/option_tab.h"

enum MuxerPageId : int {
    DialogMuxer = 108,
    DialogOptionsLine = 303,  // one line of extra options and "_advanced"
    DialogMp4BoxOptions = 304,
    MuxerFormatList = 1062,
    MuxerHintCheck = 1101,
    MuxerAutoRadio = 1235,
    MuxerChosenRadio = 1164,
    MuxerOffRadio = 1236,
    MuxerList = 1286,
    MuxerOptionsButton = 1026,
    MuxerRemuxCheck = 1289,
    MuxerRemuxerList = 1064,
    MuxerRemuxerOptionsButton = 1027,
    // the multiplexer pages
    MuxerIsmaCheck = 1066,
    OptionsLineEdit = 1090,
    OptionsAdvancedButton = 1259,
};

class CDlgMuxer final : public COptionTab {
public:
    CDlgMuxer();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    CDialogWindow* CreateSubTab(int index, WindowHandle tabControl) override;
};

// One multiplexer's page: a single bound control and its settings subtree.
struct MuxerPageSpec {
    int dialog;
    const char* title;
    int control;
    const char* key;
    const char* settings;
};

class CDlgMuxerPage final : public COptionTab {
public:
    explicit CDlgMuxerPage(const MuxerPageSpec& spec);

    ControlBinding* GetBindings() override { return bindings_; }
    bool OnCommand(int id) override;

private:
    const MuxerPageSpec& spec_;
    ControlBinding bindings_[2];
};

// The sub-page strip's entry for a multiplexer: 1 to 5 for MP4Box, mkvmerge,
// MEncoder, FFmpeg and PMP, 0 (the summary) for any other.
int MuxerSubTabIndex(int muxer);
