// AMV with FFmpeg as the AMV program: AMV video and its ADPCM sound at 22050 Hz
// mono, frames as YUV4MPEG2 on its standard input, audio on its own pipe.
#pragma once

#include "core/job/video_encoder.h"

class CAMVEncoder : public CVideoEncoder {
public:
    CAMVEncoder();
    const char* GetName() override { return "AMV Encoder"; }
    const char* GetExtension() override { return "amv"; }
    const char* GetFormats() override { return "MP3|AMV|AVI"; }
    bool Prepare(TranscodeJob* job) override;
};

// The AMV frame rate nearest to fps: the muxer takes only 10, 14, 15, 18, 21, 25 and 30.
int NearestAmvRate(double fps);
