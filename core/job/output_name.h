// The output file name of a job ("DestFile", "DestFileAudio") and the source
// path helpers the variables share.
#pragma once

#include <string>
#include <string_view>

struct Task;
struct TranscodeJob;

// The source's folder with its last separator; empty for a bare name.
std::string SourceFolder(std::string_view source);
// The name of the job's video output, or of its current audio output; empty
// without a task or job.
std::string GetOutputFileName(Task* task, TranscodeJob* job, bool audioName);
