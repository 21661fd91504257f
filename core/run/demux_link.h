// The track extractors (the demultiplexers) are built above the core, so the
// job runs reach them through functions the program installs; until then
// nothing is extracted.
#pragma once

#include <string>

struct Task;

struct DemuxHooks {
    // Extracts the task's tracks (flags: 1 audio, 2 video) into the folder
    // with the extractor of a DemuxerType, recording each file in its
    // stream's description; the extracted video file, "" when none was made.
    std::string (*extract)(int type, Task* task, const std::string& folder, int flags);
    // Forgets the extracted files, removing those other than the source when asked.
    void (*cleanup)(Task* task, bool remove);
    // The demultiplex-only task mode: the task's tracks into the output folder; 0 when a file was made.
    int (*demuxTask)(Task* task);
};

void SetDemuxHooks(const DemuxHooks& hooks);
std::string ExtractTracks(int type, Task* task, const std::string& folder, int flags);
void CleanupExtractedTracks(Task* task, bool remove);
// -1 while no extractors are installed.
int RunDemuxTask(Task* task);
