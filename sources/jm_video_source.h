// The JM decoder source: the H.264 reference decoder writes bare frames of
// the format the job pre-filled to a pipe named on its command line. No
// header, no audio. The decoder is not packaged here; it is found, or not,
// through its path preference.
#pragma once

#include "core/job/video_source.h"

#include <string>

class CJMDecSource : public CVideoSource {
public:
    const char* GetName() override { return "JM Decoder"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob*) override { return frameSize > 0; }

    // The tool's command line writing to descriptor writeFd.
    std::string BuildCommandLine(Task* task, int writeFd);
};
