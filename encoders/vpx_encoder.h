// vpxenc: VP8 in WebM in one or two passes, frames on its standard input.
#pragma once

#include "core/job/video_encoder.h"

class CVPXEnc : public CVideoEncoder {
public:
    CVPXEnc();
    const char* GetName() override { return "VPX Encoder"; }
    const char* GetFormats() override { return "VP8|WebM"; }
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
};
