// Media identification through the player: MPlayer's identify pass fills a
// task's streams, duration, size, container and clip tags from the "ID_"
// lines it prints; AnalyzeStream handles paths holding "://" (capture
// devices, network streams). Every player run is bounded by a time limit,
// since the caller holds the scan mutex.
#pragma once

#include <functional>
#include <string>

struct Task;

// Runs the identify pass (and, for several audio tracks found without
// rescan, one pass per track) and fills the task. rescan: another probe has
// filled the lists, so entries are matched by id and position instead of
// inserted. False only when the player cannot be started.
bool IdentifyMedia(Task* task, bool rescan, int timeoutMs = 30000);
// The same pass with the player started now, while another probe runs: the
// call returned waits for the player and fills the task as IdentifyMedia
// would (called once); dropped without the call, it waits for the player to end.
std::function<bool(Task* task, bool rescan)> IdentifyMediaAhead(const Task& task, int timeoutMs = 30000);

// Fills the task from one identify pass's output; the number of audio ids seen.
int ReadIdentifyOutput(Task* task, const std::string& output, bool rescan);

// The display name of a codec name the player prints ("ffh264" -> "h264", "a52" -> "AC-3").
std::string NormalizeCodecName(const char* name);

// A task whose path holds "://": a capture device through its source's
// probe, a network stream through the VLC source's probe when VLC is the
// chosen source, else the identify pass.
bool AnalyzeStream(Task* task);
