// After a task: its source and output moved, copied or deleted as
// "overall.automation.reloc*" say, on a thread beside the next task.
#pragma once

#include <string>
#include <thread>

struct Task;

enum RelocationMode : int {
    RelocateNone = 0,
    RelocateMove = 1,
    RelocateCopy = 2,
    RelocateDelete = 3,
};

// Moves (retried once after 2 s) or copies the file into the folder under its
// own name, or deletes it (a regular file only). True when done, or for no
// action; a move never replaces a file in the folder.
bool MoveCopyDeleteFile(const std::string& file, const std::string& folder, int mode);
// The relocation of one finished task: the source by "relocErrors" for a task
// in Error, by "relocInputs" for a task that finished well (never for one
// that was skipped or stopped), then the output by "relocOutputs".
// Failures are logged as "Unable to relocate %s".
void RelocationThread(Task* task);
// Starts RelocationThread on its own thread, holding the task until it ends.
std::thread StartRelocationThread(Task* task);
