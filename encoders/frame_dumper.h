// CVideoFrameDumper: the job's decoded frames into a file, as a YUV4MPEG2
// stream (.y4m) or bare frames (.yuv), and, when it takes the audio, the
// job's PCM into a WAV (.wav) or raw (.pcm) file beside it. Both are named
// after the source, in the output folder.
#pragma once

#include "core/media/wav_header.h"
#include "encoders/in_process_video_encoder.h"

#include <cstdint>
#include <string>

class CVideoFrameDumper : public CInProcessVideoEncoder {
public:
    CVideoFrameDumper();
    const char* GetName() override { return "Frame Dumper"; }
    const char* GetExtension() override;
    // The output base name and the two file formats; false past a first pass.
    bool Prepare(TranscodeJob* job) override;
    // The command is the expanded base name: creates the video file and, when
    // the audio comes here, the audio file; false (nothing left open) when one
    // cannot be created.
    bool Launch(const char* command) override;
    // All the bytes, or -1 (logged) when the file does not take them.
    int WriteVideo(const void* data, int length) override;
    int WriteAudio(const void* data, int length) override;
    // The header goes ahead of the samples of a WAV file; a raw file has none.
    bool WriteAudioHeader(const WavHeader& header) override;
    // Finish(1) gives the WAV header the size of the samples written.
    void Finish(int index) override;

    bool wavAudio = true;

private:
    int OpenOutput(const std::string& finalName);
    int WriteOutput(int fd, const void* data, int length, const std::string& name);

    std::string videoName_;  // the names written under, for the messages
    std::string audioName_;
    WavHeader header_;
    bool headerWritten_ = false;
    uint64_t audioBytes_ = 0;
};
