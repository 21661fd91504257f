// x264: H.264 in one, two or three passes with a statistics file, frames on its standard input.
#pragma once

#include "core/job/video_encoder.h"

class CX264 : public CVideoEncoder {
public:
    CX264();
    const char* GetName() override { return "x264"; }
    const char* GetFormats() override { return "H.264"; }
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
    // From x264's final statistics line, "encoded N frames, ...".
    int64_t EncodedFrames() override;
};
