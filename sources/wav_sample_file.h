// One .wav (or headerless PCM) file read by sample frames for the waveform
// sources: positions count whole frames from the data chunk's start, reads
// never pass its end, and 8-bit, 32-bit and float samples come out as 16-bit
// integers (24-bit and 16-bit as they are).
#pragma once

#include "core/media/wav_file_walk.h"

#include <cstdint>
#include <string>
#include <vector>

class WavSampleFile {
public:
    WavSampleFile() = default;
    WavSampleFile(const WavSampleFile&) = delete;
    WavSampleFile& operator=(const WavSampleFile&) = delete;
    ~WavSampleFile() { Close(); }

    // 0 when the file is open and playable; -1 with the reason otherwise.
    int Open(const char* path, std::string* reason);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    const WavFileLayout& layout() const { return layout_; }
    uint16_t OutputBits() const;
    uint16_t OutputBlockAlign() const { return static_cast<uint16_t>(layout_.channels * (OutputBits() / 8)); }
    uint64_t FrameCount() const { return layout_.dataBlocks(); }

    // Up to frames whole frames from frame on into out, in the output format:
    // the frames delivered, 0 at the data's end, -1 when the file cannot be read.
    int64_t ReadFrames(uint64_t frame, uint64_t frames, void* out);

private:
    int fd_ = -1;
    WavFileLayout layout_;
    std::vector<unsigned char> scratch_;
};
