// The job's mux list and the steps that join its streams into the output
// container: multiplexing through the job's multiplexer and the optional
// second pass through the remultiplexer.
#pragma once

#include <cstdint>
#include <string>

struct Task;

// Adds a stream file to the job's mux list; a type of 0 takes the category of
// the path's file type. 0, or -1 without a path or job, or with all 16 entries used.
int AddMuxStream(Task* task, int32_t type, const std::string& path, int32_t value);
// Joins the mux list into the output through the job's multiplexer. 0 when
// the tool succeeded and wrote the output; -1 otherwise ("ERROR_MUXER" for a
// missing tool; "ERROR_MUX" and TaskError::Multiplexing for a failed run).
int MuxTask(Task* task, const std::string& outputFile);
// Passes the output through the multiplexer numbered "overall.container.remuxer".
// 0 when its post-processing succeeded; -1 when it is missing, not installed
// ("ERROR_MUXER") or failed ("ERROR_MUX" and TaskError::Multiplexing).
int RemuxTask(Task* task, const std::string& outputFile);
