// CNullVideoEncoder: takes every frame and every sample and keeps none, for
// runs that only decode (a speed test of the sources, a check that a file
// plays to its end).
#pragma once

#include "encoders/in_process_video_encoder.h"

class CNullVideoEncoder : public CInProcessVideoEncoder {
public:
    const char* GetName() override { return "Null Video Encoder"; }
    int WriteVideo(const void* data, int length) override;
    int WriteAudio(const void* data, int length) override;
};
