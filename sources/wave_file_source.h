// The sources that read .wav files themselves, without a decoder tool:
// CWaveFileSource plays one file; CMultiWaveFileSource, the channel composer,
// interleaves mono files into one multi-channel stream. Both deliver integer
// PCM of 16 bits (24 bits stay 24); position and end count delivered bytes.
#pragma once

#include "core/job/audio_source.h"
#include "sources/wav_sample_file.h"

#include <array>
#include <string>
#include <vector>

struct Task;

// The file a source that opens its input itself reads: the chosen audio
// stream's own file, the extra audio file, else the task's source.
std::string AudioInputFile(const Task* task);

class CWaveFileSource : public CAudioSource {
public:
    CWaveFileSource();
    const char* GetName() override { return "Waveform File"; }
    bool Open(TranscodeJob* job) override;
    void Close() override;
    int Seek(int milliseconds) override;
    int ReadAudio(void* buffer, int count) override;
    void SetRange(TranscodeJob* job) override;

protected:
    // The frames the stream holds and the frame the next read starts at.
    virtual uint64_t StreamFrames() const;
    virtual int64_t ReadFramesAt(uint64_t frame, uint64_t frames, void* out);
    // The delivered bytes a job's duration covers, in whole frames; 0 for none.
    uint64_t BytesOfDuration(int32_t milliseconds) const;

    uint64_t nextFrame_ = 0;

private:
    WavSampleFile file_;
};

class CMultiWaveFileSource : public CWaveFileSource {
public:
    static constexpr int kMaxChannels = 6;

    CMultiWaveFileSource();
    const char* GetName() override { return "Waveform Channel Composer"; }
    bool Open(TranscodeJob* job) override;
    void Close() override;

    // The channels composed for a value of "overall.audio.channels", as the decoders read it.
    static int ChannelsFor(int channelsItem);
    // The file that feeds channel index (from 1) for the source path; empty when the path names no channel digit.
    static std::string ChannelFile(const std::string& sourcePath, int feedingFile);

protected:
    uint64_t StreamFrames() const override;
    int64_t ReadFramesAt(uint64_t frame, uint64_t frames, void* out) override;

private:
    bool Refuse(const std::string& text);

    std::array<WavSampleFile, kMaxChannels> channels_;
    int channelCount_ = 0;
    std::vector<int16_t> piece_;
};
