// The H.264 reference encoder JM: one pass, frames through an inherited pipe.
#pragma once

#include "core/job/video_encoder.h"

class CJMEnc : public CVideoEncoder {
public:
    CJMEnc();
    const char* GetName() override { return "JM Encoder"; }
    const char* GetFormats() override { return "H.264"; }
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
};
