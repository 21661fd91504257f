// The VLC source: VLC plays the task into its YUV video output, which
// writes a YUV4MPEG2 stream to a pipe it inherits, and, when the source
// carries the audio, into its file audio output as a 16-bit WAVE stream on a
// second pipe. Stock VLC names an output file, not a descriptor, so the
// pipes are given as /dev/fd/N.
#pragma once

#include "sources/y4m_video_source.h"

#include <string>

class CVLCSource : public CY4mVideoSource {
public:
    const char* GetName() override { return "VLC"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;

    // The tool's command line writing video to videoWriteFd (-1: no video)
    // and audio to audioWriteFd (-1: no audio).
    std::string BuildCommandLine(Task* task, TranscodeJob* job, int videoWriteFd, int audioWriteFd);

private:
    Task* task_ = nullptr;  // the task being decoded, for its probed rate
};

// Whether the VLC program starts and ends within a bound.
bool IsVlcAvailable();
