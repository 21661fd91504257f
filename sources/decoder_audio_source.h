// The decoder audio sources: a format's own command-line decoder writes bare
// PCM to its standard output (LAME for MP3, flac, wvunpack). The raw output
// carries no format, so the header comes from the task's probed audio stream.
#pragma once

#include "core/job/audio_source.h"

#include <string>

class CDecoderAudioSource : public CAudioSource {
public:
    bool Open(TranscodeJob* job) override;
    int ReadAudio(void* buffer, int count) override;
    int Seek(int milliseconds) override { return milliseconds; }
    void Close() override { DestroyProcessObject(); }

    // The tool's command line for the job's task.
    virtual std::string BuildCommandLine(TranscodeJob* job) = 0;
    // Whether the tool decodes several input files one after another.
    virtual bool TakesSeveralInputs() const { return false; }

protected:
    // " --skip=" and the samples before the job's start; "" from the beginning.
    static std::string SkipOption(TranscodeJob* job);
    bool announceCommandLine_ = true;
};

class CLameDecoder : public CDecoderAudioSource {
public:
    CLameDecoder() { announceCommandLine_ = false; }
    const char* GetName() override { return "LAME Decoder"; }
    std::string BuildCommandLine(TranscodeJob* job) override;
};

class CFLACDecoder : public CDecoderAudioSource {
public:
    const char* GetName() override { return "FLAC Decoder"; }
    bool TakesSeveralInputs() const override { return true; }
    std::string BuildCommandLine(TranscodeJob* job) override;
};

class CWavPackDecoder : public CDecoderAudioSource {
public:
    const char* GetName() override { return "WavPack Decoder"; }
    std::string BuildCommandLine(TranscodeJob* job) override;
};
