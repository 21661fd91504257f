// CPcm: writes the samples themselves, as a WAV file or as raw PCM, either
// whole or one file per channel, or hands them to a pipe for a reader
// (output "-"). No tool is started.
#pragma once

#include "core/job/audio_encoder.h"
#include "core/media/wav_header.h"
#include "encoders/encoded_output_pipe.h"

#include <cstdint>
#include <string>
#include <vector>

class CPcm : public CAudioEncoder {
public:
    CPcm();
    ~CPcm() override;
    // Nothing to build: there is no tool.
    bool Prepare(TranscodeJob* job) override;
    // Creates the output (the first channel's file when split) or the pipe for "-".
    bool Open(const char* outputFile, Task* task, const char* commandLine) override;
    // Keeps the header; writes it (with one channel when split) unless the
    // output is raw. A split output gets one file per channel of this header.
    bool WriteHeader(const void* header) override;
    // The length, or -1 when a file or the pipe did not take the samples.
    int WriteAudio(const void* data, int length) override;
    // Puts the real sizes into the WAV headers; ends the pipe's output, which
    // a reader still drains to its end.
    void Finish(int index) override;
    void Close() override;
    // From the pipe of output "-": the bytes read, or -1 at its end.
    int ReadOutput(void* buffer, int size) override;
    int DupOutputFd() override;
    // "pcm" for raw output, else "wav".
    const char* GetExtension() override;

private:
    // The file a channel (from 1) of a split output is written to.
    std::string ChannelOutputName(int channel) const;
    bool CreateChannelFiles();
    int WriteSplit(const uint8_t* data, int length);
    void CloseFiles();

    std::string output_;
    std::vector<int> files_;  // one per channel when split; the first alone otherwise
    EncodedOutputPipe pipe_;
    bool streaming_ = false;
    bool split_ = false;
    bool raw_ = false;
    bool headerKept_ = false;
    WavHeader header_;       // as written to each file
    int channels_ = 0;       // of the samples coming in
    int bytesPerSample_ = 0;
    uint64_t dataBytes_ = 0;  // in each file
    std::vector<uint8_t> frameStart_;  // the start of a sample frame that one write cut off
    std::vector<std::vector<uint8_t>> channelBytes_;
};

// The name of a split output's file for a channel (from 1): the output itself
// for the first, else "_ch" and the number before the file name's extension
// (after a name without one, or one that starts with its dot).
std::string ChannelFileName(const std::string& output, int channel);

// The header's sizes for that many data bytes; a size past what the 32-bit
// fields hold is 0xFFFFFFFF ("unknown"), which readers take as "to the end".
void SetWavDataSize(WavHeader& header, uint64_t dataBytes);
