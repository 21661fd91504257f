// The Windows Media decoder source: the Windows Media tool decodes the task
// and writes a length-prefixed format and frames to one pipe and a short
// audio header and PCM to another, both named by descriptor on its command
// line. No package of this system provides the tool: it is found, or not,
// through its path preference.
#pragma once

#include "core/job/video_source.h"

#include <string>

class CWMVideoSource : public CVideoSource {
public:
    const char* GetName() override { return "WM Decoder"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;

    // The tool's command line writing video to videoWriteFd and audio to audioWriteFd.
    std::string BuildCommandLine(Task* task, int videoWriteFd, int audioWriteFd);
};

// The tool's audio header: a 32-bit count m of at most 24, then m bytes whose
// first three 32-bit fields are channels, bits per sample and sample rate.
// False for a count outside 12-24 or fewer bytes than announced.
bool ReadWmAudioHeader(const ByteReader& read, WavHeader& header);
