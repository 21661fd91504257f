/*
 * Binds the extraction settings to their preferences and enables them only while extraction can
 * take place.
 */
#include "gui/dlg_demuxer.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"

namespace {

// The first row switches extraction; the others are its settings.
ControlBinding g_bindings[] = {
    {.id = DemuxerEnabledCheck, .key = "overall.demux.enabled"},
    {.id = DemuxerAudioCheck, .key = "overall.demux.audio"},
    {.id = DemuxerVideoCheck, .key = "overall.demux.video"},
    {.id = DemuxerList, .key = "overall.demux.demuxer"},
    {.id = DemuxerAudioExtEdit, .key = "overall.demux.audioFileExt"},
    {.id = DemuxerVideoExtEdit, .key = "overall.demux.videoFileExt"},
    {},
};

}  // namespace

CDlgDemuxer::CDlgDemuxer() {
    templateId = DialogDemuxer;
    title = "demuxer";
}

ControlBinding* CDlgDemuxer::GetBindings() { return g_bindings; }

void CDlgDemuxer::OnUpdate() {
    // A demux-only task extracts whatever the switch says, so its settings stay editable with the
    // switch off.
    const bool on = GetPrefInt("overall.task.mode") == static_cast<int>(TaskMode::DemuxOnly) ||
                    GetPrefInt("overall.demux.enabled") != 0;
    // Starts at the second row so that the switch can always be turned back on; it must therefore
    // remain the first row.
    for (const ControlBinding* row = g_bindings + 1; row->id; ++row) EnableItem(row->id, on);
}
