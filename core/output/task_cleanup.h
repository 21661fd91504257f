// What a task leaves behind: the output of a failed run and the encoders'
// pass-log files. Nothing is removed but regular files the task made.
#pragma once

#include <string>

struct Task;
struct TranscodeJob;

// Removes the output of an unfinished run. Never a device ("NUL",
// "/dev/null"), a network path, anything but a regular file, or a file that
// is one of the task's inputs (its source, extra audio or subtitle file).
// 0 when removed or not there; -1 when it was kept.
int RemoveUnfinishedOutput(Task* task, const std::string& outputFile);
// Removes the statistics files of multi-pass encoding named after the
// task's "PassLogFile": that name, ".temp" after it, and the macroblock-tree
// and numbered files x264 and FFmpeg write beside it.
void DeletePassLogFiles(Task* task, TranscodeJob* job);
