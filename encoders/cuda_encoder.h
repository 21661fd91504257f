// The NVIDIA CUDA H.264 encoder program: one pass, I420 frames on its standard input.
#pragma once

#include "core/job/video_encoder.h"

class CCudaEnc : public CVideoEncoder {
public:
    CCudaEnc();
    const char* GetName() override { return "CUDA H.264"; }
    const char* GetFormats() override { return "H.264"; }
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
    // Warns when the encoder library of the driver cannot be found; the encode goes on.
    void OnStarted() override;
};
