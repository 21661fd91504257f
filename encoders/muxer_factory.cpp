#include "core/muxer_table.h"
#include "core/pref_access.h"
#include "encoders/muxers.h"

#include <memory>

CMuxer* CreateMuxer(int type) {
    std::unique_ptr<CMuxer> muxer;
    switch (type) {
    case MuxerMp4Box: muxer = std::make_unique<CMp4box>(); break;
    case MuxerMatroska: muxer = std::make_unique<CMatroska>(); break;
    case MuxerTsMuxer: muxer = std::make_unique<CTSMuxer>(); break;
    case MuxerMencoder: muxer = std::make_unique<CMencoderMuxer>(); break;
    case MuxerFfmpeg: muxer = std::make_unique<CFFmpegMuxer>(); break;
    case MuxerPmp: muxer = std::make_unique<CPMPMuxer>(); break;
    case MuxerMp4Creator: muxer = std::make_unique<CMp4Creator>(); break;
    case MuxerVcd: muxer = std::make_unique<CVCDImager>(); break;
    default: return nullptr;
    }
    const char* label = GetPrefEnumText("overall.container.muxer", type);
    muxer->name = label ? label : "";
    return muxer.release();
}

void InstallMuxerFactory() {
    SetMuxerFactory({CreateMuxer, [](CMuxer* muxer) { delete muxer; }});
}
