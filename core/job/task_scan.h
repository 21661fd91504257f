// The stream scan: fills a task's stream information (duration, size,
// bitrates, audio and video stream descriptions, tags) once, choosing among
// the media sources' probes by the source's file type. The probes are built
// above the core, so the program installs them; without them nothing is found.
#pragma once

#include <functional>
#include <string>

struct Task;

struct ScanProbes {
    // The process-wide media-information tool fills the task (used only under the scan mutex).
    bool (*mediaInfo)(Task* task);
    // The MP4 track lister fills the task.
    bool (*mp4Info)(Task* task);
    // The player's identify pass; rescan matches entries another probe made.
    bool (*identify)(Task* task, bool rescan);
    // The same pass with the player started at once, so that it runs while the
    // media-information tool does: the call returned completes it (once).
    std::function<bool(Task* task, bool rescan)> (*identifyAhead)(const Task& task);
    // A path holding "://": capture devices, network streams, pages of video sites.
    bool (*analyzeStream)(Task* task);
    // Readers for the types the tools above cannot read.
    bool (*scriptInfo)(Task* task);     // an AviSynth script through the bridge
    bool (*apeInfo)(Task* task);        // Monkey's Audio
    bool (*imageSequence)(Task* task);  // counts an image sequence
    bool (*cdTrackInfo)(Task* task);    // an audio CD track
    // A fresh media-information tool's report: the plain text (mode 0) or the
    // task filled (any other mode). False when the tool reports nothing.
    bool (*mediaInfoReport)(int mode, Task* task, std::string* text);
};

void SetScanProbes(const ScanProbes& probes);
ScanProbes GetScanProbes();

// 0 when the task has at least one audio or video stream afterwards (or
// needs no scan: playlists and texts), -1 otherwise. A task that was scanned
// returns 0 at once. A source that no probe can read is not marked scanned:
// it keeps the error NoStreams (SourceMissing for a missing file) and the
// log says why. With quick the player's identify pass is skipped.
int ScanTask(Task* task, bool quick);
