/*
 * Passes the core's three extraction calls on to the installed functions, each call working from
 * its own local copy of the set and answering "", nothing or -1 when the function it needs is
 * null.
 */
#include "core/run/demux_link.h"

#include "core/host/installed_hooks.h"

namespace {

InstalledHooks<DemuxHooks>& Hooks() {
    static InstalledHooks<DemuxHooks> hooks;
    return hooks;
}

}  // namespace

void SetDemuxHooks(const DemuxHooks& hooks) { Hooks().Set(hooks); }

std::string ExtractTracks(int type, Task* task, const std::string& folder, int flags) {
    const DemuxHooks hooks = Hooks().Get();
    return hooks.extract ? hooks.extract(type, task, folder, flags) : std::string();
}

void CleanupExtractedTracks(Task* task, bool remove) {
    const DemuxHooks hooks = Hooks().Get();
    if (hooks.cleanup) hooks.cleanup(task, remove);
}

int RunDemuxTask(Task* task) {
    const DemuxHooks hooks = Hooks().Get();
    return hooks.demuxTask ? hooks.demuxTask(task) : -1;
}
