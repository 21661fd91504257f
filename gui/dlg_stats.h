// CDlgStats: the statistics window (dialog 167), a small modeless dialog
// against the main window's right edge with the counters of the queue run,
// the figures of the task being encoded and how busy the machine is. It keeps
// no figures of its own: each refresh reads the host record and the task
// (through the core's progress readers and a queue snapshot). GUI thread only.
#pragma once

#include "gui/dialog_window.h"

#include <cstdint>
#include <string>

struct Task;

class CDlgStats : public CDialogWindow {
public:
    CDlgStats();

    // Open: its figures back to 0. Closed, with an owner: opens under it, attached to its right edge.
    void Show(CWindow* ownerWindow);
    // Ends the window when it is open.
    void Close();
    // The run's counters: processed, encoded, skipped and failed tasks, encoded megabytes.
    void UpdateCounters();
    // The figures of the task being encoded and of the machine.
    void UpdatePerformanceStats(Task* task);
    // Its left edge on the owner's right edge; its top on the owner's top when
    // the owner is the lower window, else its bottom on the owner's bottom.
    void Attach();

    bool OnInit() override;

private:
    void Write(int id, const std::string& text);
    void UpdateSlowFigures();

    std::string minutesText_, secondsText_;  // looked up once
    int64_t lastSlowMs_ = 0;                  // when the clock and memory were last read
};

// The program's one statistics window.
CDlgStats& TheStatsWindow();
