// The program's entry: start-up, the GUI loop that
// builds the main window and runs the message loop, and the exit sequence.
#pragma once

#include "core/run/queue_run.h"
#include "gui/startup_command_line.h"

#include <memory>
#include <string>
#include <vector>

class CDlgMainBase;

// The exit code besides a quit message's own and those of a run (core/run/queue_run.h).
constexpr int kExitFailed = -1;  // start-up failed

// Makes the main object: the drop box (with the definition's name) or the main window.
using MainObjectFactory = std::unique_ptr<CDlgMainBase> (*)(bool dropBox, const std::string& dropBoxName);
// Null restores the default: CDlgMain, and no drop box.
void SetMainObjectFactory(MainObjectFactory factory);

// The splash, when the welcome page has been seen in a recent build or the
// drop box is the interface (which shows none).
void ShowStartPicture();
// Builds the main window (again while the UI mode moves between the two window
// classes) and runs the message loop: the quit message's exit code, or
// kExitFailed when no main window could be made. Pass 1 of the command line
// runs on the first pass.
int RunGuiLoop(const std::vector<CommandToken>& tokens);
// Stops the start-up thread and the queue workers, saves prefs.xml and (when
// saveFiles is set and "overall.task.saveQueue" asks for it) queue.xml, then
// frees the queue and shuts the core down. False when workers still run after
// the wait: nothing they use was freed, and the process must end without
// running its destructors.
bool ExitApplication(bool saveFiles);

int WinMain(int argc, char** argv);
