// The two descriptions of a task in words: its source's properties
// (FillSourceSummary, the main window's information tree) and what the
// current settings will make of it (FillTargetSummary, the summary page).
// They write into a SummarySink, so a tree view and the tests read the same
// lines. GUI thread: they read the preferences and may probe the task.
#pragma once

#include "gui/window_messages.h"

#include <cstdint>
#include <string>
#include <vector>

struct Task;

// Lines under the current parent; a group's lines follow it until EndGroup.
class SummarySink {
public:
    virtual ~SummarySink() = default;
    virtual void Add(const std::string& text) = 0;
    virtual void BeginGroup(const std::string& text) = 0;
    virtual void EndGroup() = 0;
};

// Writes into a wxTreeCtrl, each item last under its parent and expanded.
class TreeSummarySink final : public SummarySink {
public:
    explicit TreeSummarySink(WindowHandle tree);
    void Add(const std::string& text) override;
    void BeginGroup(const std::string& text) override;
    void EndGroup() override;

private:
    void* AddItem(const std::string& text);
    WindowHandle tree_;
    std::vector<void*> parents_;  // the toolkit's item ids, innermost group last
};

// Null task, or one whose streams cannot be scanned: the single line "(selfile)".
void FillSourceSummary(SummarySink& sink, Task* task, const char* label);
void FillTargetSummary(SummarySink& sink, Task* task);

// The pieces with numbers, for the lines above: a bitrate of the container
// or a video stream ("Mbps" from 10000000, "Kbps" from 10000, else "bps";
// empty for 0 or less), and the estimated size in KB of a task of that
// duration at audio + video kbps (64-bit; 0 for no duration or rate).
std::string FormatContainerBitrate(int64_t bitsPerSecond);
int64_t EstimateSizeKB(int64_t audioKbps, int64_t videoKbps, int64_t durationMs);
