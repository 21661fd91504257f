// The MEncoder video source: mencoder decodes the task to raw I420 frames on
// a pipe it inherits. This MEncoder writes no format header, so the frame
// format comes from the task's probed first video stream.
#pragma once

#include "core/video_source.h"

#include <string>

class CMEncoderVideoSource : public CVideoSource {
public:
    const char* GetName() override { return "MEncoder"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;

    // The tool's command line writing to descriptor writeFd.
    std::string BuildCommandLine(Task* task, TranscodeJob* job, int writeFd);

private:
    Task* task_ = nullptr;  // the task being decoded, for its probed format
};
