// The tools that run on a finished output: the FLV metadata tool, the MP4
// atom tool and the tag writers. Each works on a copy and replaces the
// output only when the tool succeeded, so a failing tool never costs the
// good output.
#pragma once

#include <string>

struct Task;

// Adds FLV metadata (flvmeta, options by "muxer.flvmdi.*"; with
// "muxer.flvmdi.xml" the metadata is also saved as XML beside the file). 0
// when the output was updated; -1 when the tool failed (the output is left as
// it was) or the XML could not be saved.
int RunFlvMetadataTool(Task* task, const std::string& file);
// Rewrites the MP4 atoms of the input with "muxer.atom.path" and the options
// of "muxer.atom.ini" (one per line). The tool writes the given output, or
// the input's name followed by "_atom", which then replaces the input. 0 when
// the tool produced its output; -1 otherwise, the input left as it was (also
// when an "_atom" file of an earlier run is in the way).
int RunAtomTool(const std::string& input, const std::string& output);
// Writes the task's tags into the output: AtomicParsley for MPEG-4 files,
// FFmpeg (copying the streams) for other audio types. 0 without tags or when
// written; -1 with TaskError::Tagging when no writer fits or it failed.
int WriteTags(const std::string& output, Task* task);
