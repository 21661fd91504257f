#include "sources/scan_probes_install.h"

#include "core/run/task_checks.h"
#include "core/job/task_scan.h"
#include "sources/ape_decoder.h"
#include "sources/cd_audio_source.h"
#include "sources/image_seq_source.h"
#include "sources/media_identify.h"
#include "sources/media_info.h"

namespace {

// The scan's one media-information tool; the scan mutex serialises its use.
bool ScanMediaInfo(Task* task) {
    static CMediaInfo tool;
    return tool.Probe(1, task);
}

bool ScanMP4Info(Task* task) {
    CMP4Info tool;
    return tool.Probe(1, task);
}

bool Identify(Task* task, bool rescan) { return IdentifyMedia(task, rescan); }

std::function<bool(Task*, bool)> IdentifyAhead(const Task& task) { return IdentifyMediaAhead(task); }

// The join and output-duration checks read files through the same scan; the
// output check (mode 1) needs no identify pass.
int ScanForChecks(Task* task, int mode) { return ScanTask(task, mode != 0); }

bool MediaInfoReport(int mode, Task* task, std::string* text) {
    CMediaInfo tool;
    const bool found = tool.Probe(mode, task);
    if (text) *text = tool.GetText();
    return found;
}

}  // namespace

void InstallScanProbes() {
    ScanProbes probes{};
    probes.mediaInfo = ScanMediaInfo;
    probes.mp4Info = ScanMP4Info;
    probes.identify = Identify;
    probes.identifyAhead = IdentifyAhead;
    probes.analyzeStream = AnalyzeStream;
    probes.mediaInfoReport = MediaInfoReport;
    probes.apeInfo = ProbeApeTask;
    probes.cdTrackInfo = ProbeCdaTask;
    probes.imageSequence = ProbeImageSequence;
    SetScanProbes(probes);
    SetTaskScanner(ScanForChecks);
}
