/*
 * Makes multiplexers and demultiplexers by number and registers both with the engine.
 * InstallMuxerFactory passes on CreateMuxer with its matching delete, and the extraction hooks
 * beside DemuxTask. Each extraction hook builds its own demuxer for one call and destroys it on
 * return, so no fields carry over from extraction to cleanup.
 */
#include "core/run/demux_link.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "encoders/demuxer.h"
#include "encoders/muxers.h"

#include <memory>

namespace {

// The job runs' extraction: a demultiplexer for the one call.
std::string ExtractTracksWith(int type, Task* task, const std::string& folder, int flags) {
    std::unique_ptr<CDemuxer> demuxer(CreateDemuxer(type));
    if (!demuxer || demuxer->Demux(task, folder, flags) <= 0) return std::string();
    // The name is copied into the result before the demuxer that owns it is destroyed.
    return demuxer->lastVideoFile;
}

void ForgetExtractedTracks(Task* task, bool remove) {
    std::unique_ptr<CDemuxer> demuxer(CreateDemuxer(GetPrefInt("overall.demux.demuxer")));
    if (demuxer) demuxer->Cleanup(task, remove);
}

}  // namespace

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
    // The label can be null, and assigning null to a string is undefined, so the name becomes
    // empty instead. CVCDImager reports this name as its own.
    const char* label = GetPrefEnumText("overall.container.muxer", type);
    muxer->name = label ? label : "";
    return muxer.release();
}

void InstallMuxerFactory() {
    SetMuxerFactory({CreateMuxer, [](CMuxer* muxer) { delete muxer; }});
    SetDemuxHooks({ExtractTracksWith, ForgetExtractedTracks, DemuxTask});
}
