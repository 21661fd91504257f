// The Windows Media encoder program: bare I420 frames and bare PCM, each on a
// pipe whose descriptor number its command line names ("-vi", "-ai"), written
// to a finished Windows Media file with picture and sound.
#pragma once

#include "core/job/video_encoder.h"

class CWMEnc : public CVideoEncoder {
public:
    CWMEnc();
    const char* GetName() override { return "Windows Media Encoder"; }
    const char* GetExtension() override { return "wmv"; }
    const char* GetFormats() override { return "WMA 7|WMA 8|WMA 9|WMV 8|WMV 9|WMV|ASF"; }
    bool Prepare(TranscodeJob* job) override;
    // The program's input ends with its pipes in Finish, which gives it the
    // bounded, stop-aware flush of every encoder; Close only ends what is left.
    void Close() override;
};
