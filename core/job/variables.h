// The "$(Name)" variables: the vocabulary in which command templates,
// output-name formats and interface texts name the values of a task and its
// job (file names, tags, audio format, bitrates, dates, counters).
#pragma once

#include <string>

struct Task;
struct TranscodeJob;

// The value of one variable; empty for an unknown name or a missing input.
// "SourceFile" and "AudioFiles" are lists in the form that stands between
// double quotes on a command line (IsQuotedListVariable); all other values
// are the plain texts.
std::string GetVariable(Task* task, TranscodeJob* job, const char* name);
bool IsQuotedListVariable(const char* name);

// The text with each "$(" ... ")" replaced by its variable, in one pass; a
// "$(" without a ")" stays. The task is the job's when a job is given; empty
// without either.
std::string ExpandVariables(TranscodeJob* job, const char* text, Task* task);
// The same for a command line: each value is escaped for its place, so a
// value between double quotes, or standing alone, reaches the tool as exactly
// one argument whatever quotes or blanks it holds (SourceFile and AudioFiles
// are already quoted lists and go in as they are).
std::string ExpandCommandLine(TranscodeJob* job, const char* text, Task* task);
// The same for a file-name format: the format's own separators make folders,
// but a value never does. Separators in values become '_', and a folder level
// of "." or ".." in the result becomes "_", so tags cannot move a file out of
// its folder.
std::string ExpandFileNameFormat(TranscodeJob* job, const char* text, Task* task);

// The command texts the interface shows, by kind: 0 audio encoder, 2 video
// encoder, 7 AviSynth script, 10 the custom preset command; for the task or,
// without one, the first queued task. Valid until the next call; interface thread only.
const char* GetEncoderCommandLines(int kind, Task* task);
