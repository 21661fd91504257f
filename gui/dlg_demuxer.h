// CDlgDemuxer: option page 7 (dialog 309), the extraction of a source's
// streams into files: whether, which streams, by which extractor and under
// which extensions.
#pragma once

#include "gui/option_tab.h"

enum DemuxerPageId : int {
    DialogDemuxer = 309,
    DemuxerEnabledCheck = 1265,
    DemuxerAudioCheck = 1066,
    DemuxerVideoCheck = 1160,
    DemuxerList = 1280,
    DemuxerButton = 1026,
    DemuxerAudioExtEdit = 1090,
    DemuxerVideoExtEdit = 1070,
};

class CDlgDemuxer final : public COptionTab {
public:
    CDlgDemuxer();

    void OnUpdate() override;
    ControlBinding* GetBindings() override;
};
