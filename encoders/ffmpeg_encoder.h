// FFmpeg as video encoder: a YUV4MPEG2 stream on one pipe and bare 16-bit PCM
// on another (or the source file itself), written to a finished file with
// picture and sound; it can also copy the video stream.
#pragma once

#include "core/job/video_encoder.h"

#include <string>

class CFFmpeg : public CVideoEncoder {
public:
    CFFmpeg();
    const char* GetName() override { return "FFmpeg"; }
    const char* GetExtension() override;
    const char* GetFormats() override;
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
    // The running bitrate from the last status line ("bitrate= 512.3kbits/s").
    void ParseOutput(const char* text, int length, VideoProgress* statistics) override;

    // The output options of one audio track; empty when the audio goes elsewhere.
    std::string BuildAudioOptions(TranscodeJob* job, int track);
};
