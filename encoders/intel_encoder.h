// The Intel media encoder program: one pass of H.264, MPEG-2 or VC-1, I420
// frames through an inherited pipe led by the text "Intel Encoder".
#pragma once

#include "core/job/video_encoder.h"

class CIntelEnc : public CVideoEncoder {
public:
    CIntelEnc();
    const char* GetName() override { return "Intel Encoder"; }
    const char* GetFormats() override { return "H.264|MPEG2"; }
    const char* GetExtension() override;
    bool Prepare(TranscodeJob* job) override;
    void OnStarted() override;
};
