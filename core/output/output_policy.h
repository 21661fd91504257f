// Settling a task's output before anything is written: its final name, a file
// already there handled by the overwrite policy, the folder made and the file
// proven writable, the temporary folder checked; and the rename/copy task mode.
#pragma once

#include "core/files/path_text.h"

#include <string>
#include <string_view>

struct Task;

// What HandleExistingOutput did about a file at the output's name.
enum OverwriteOutcome : int {
    OutputDeleted = 1,
    OutputMovedAside = 2,
    OutputNotWritten = 3,  // skip, cancel, or the old file could not be cleared
    OutputAbsent = 4,
};

// The task's output name: while it runs (unless final) the name its job
// writes; else its stored destination; else, with a job, the final
// "DestFile" ("DestFileAudio" for a job without video). Empty otherwise.
std::string GetOutputFileName(Task* task, bool final);
// Handles a file at the output's name by "overall.task.overwrite" (asking the
// user for policy 0, unless an answer is remembered). An OverwriteOutcome, or
// an unknown policy value unchanged.
int HandleExistingOutput(const std::string& file, bool lastTask);
// 0 when the output may be written: the old file is out of the way, the
// folder exists and a file can be made there. Otherwise -1 with the task set
// to Skipping (not to be written) or Error.
int CheckOutputWritable(Task* task, const std::string& file, bool lastTask);
// Moves an output written under another name (its unfinished name) to its
// final name, never replacing a file there: one that has appeared since the
// run began is first handled by the overwrite policy. 0 when moved; otherwise
// -1 with the task set to Skipping (not to be written) or Error.
int PlaceFinishedOutput(Task* task, const std::string& written, const std::string& file, bool lastTask);
// True when a file can be made in "overall.task.tempdir". Without a folder set
// it falls back to the program's folder and then to /tmp/ (the preference
// follows the fallback); a folder the user set is never replaced.
bool CheckTempDir();

// The name a tool is given for an output: "NUL" is /dev/null here.
std::string ToolOutputPath(const std::string& path);
