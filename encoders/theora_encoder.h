// theora_encoder_example: Theora video with Vorbis sound in Ogg, the frames as
// YUV4MPEG2 and the sound as a WAV stream, each on a pipe it opens by name.
#pragma once

#include "core/job/video_encoder.h"

class CTheoraEncoder : public CVideoEncoder {
public:
    CTheoraEncoder();
    const char* GetName() override { return "Theora Encoder"; }
    const char* GetExtension() override { return "ogg"; }
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
    // The tool reads a bare 44-byte header before the samples.
    bool WriteAudioHeader(const WavHeader& header) override;
    // The audio and video bitrates from the last status line ("audio: 25kbps video: 118kbps").
    void ParseOutput(const char* text, int length, VideoProgress* statistics) override;
};
