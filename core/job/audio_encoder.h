// CAudioEncoder: the base of the audio encoders. Most of them are outside
// programs described by their entry in the codec definitions under their name
// (the item text of "overall.audio.encoder"): the base builds the command
// line from that entry, starts the tool, feeds it a WAV header and samples
// (or bare samples) through its standard input and waits for it to finish.
// The families change only their estimates, their start or their extension.
#pragma once

#include "core/tools/encoder.h"

#include <atomic>
#include <cstdint>
#include <string>

struct AudioProgress;

// Bits of the flags word with a meaning for audio encoders.
enum AudioEncoderFlags : uint32_t {
    RawPcm = 0x1,          // the tool takes bare samples, no WAV header
    ReadsSource = 0x4,     // the tool reads the source file itself
    CaptureConsole = 0x8,  // the tool's console is read for its progress
    TagsItself = 0x20,     // the tool writes the tags; the output is not tagged afterwards
};

class CAudioEncoder : public CEncoder {
public:
    bool IsReady(int flag) override;
    // Ends the tool's input and waits for it to write its file; a tool that
    // fails there gives the task of the last Open its audio encoder error.
    void Finish(int index) override;
    int WriteVideo(const void* data, int length) override;
    // All bytes to the tool's standard input: length, or -1 when the tool did
    // not take them: it has gone, it took nothing for "overall.audio.timeout"
    // (a pause not counted) or the task of the last Open was stopped meanwhile.
    int WriteAudio(const void* data, int length) override;
    bool IsAudioEncoder() override { return true; }
    const char* GetName() override { return name.c_str(); }
    std::string GetVersionInfo(Task* task) override;
    // The command text from the entry, with the job's task; false without an entry.
    bool Prepare(TranscodeJob* job) override;
    // The estimate in kbit/s; 128 without an estimate.
    int GetBitrate(Task* task) override;

    // Starts the tool on the expanded command line; output "-" sends the
    // encoded audio to its standard output. True when it runs (or, for a tool
    // that reads the source itself, has already finished well).
    virtual bool Open(const char* outputFile, Task* task, const char* commandLine);
    // The next Open leaves its start check to StartHeld, so samples can flow while it runs.
    void DeferStartCheck() { deferCheck_ = true; }
    // What is left of the 250 ms start check of an Open that deferred it: false
    // when the tool has ended, unless it ended well after reading the source
    // itself or after taking its whole input (encoder_start_check.h). True
    // when no check is pending.
    bool StartHeld();
    virtual void Close();
    // Polls a tool that reads the source itself; true while it should be polled again.
    virtual bool UpdateProgress(AudioProgress* progress);
    // The 44-byte header unless RawPcm; false when the write fails.
    virtual bool WriteHeader(const void* header);
    virtual bool AcceptFormat(int flag);
    virtual int Reserved26();
    // The allowed bitrates in kbit/s: maximum << 16 | minimum, each 0 for no bound.
    virtual uint32_t GetBitrateRange();
    virtual bool IsSampleRateSupported(int sampleRate);
    // The processors "overall.audio.encAffinity" allows.
    virtual int GetThreadCount();

    Logger messageLog;  // untagged: the messages of the encoder base

protected:
    // The entry's path for this encoder; empty when the encoder has no name.
    std::string EntryPath(const char* child = nullptr) const;

    Task* openTask_ = nullptr;  // the task of the last Open, for the outcome of Finish

private:
    bool deferCheck_ = false;
    bool checkPending_ = false;            // Open started the tool; StartHeld has not judged it yet
    int64_t launchedAt_ = 0;               // the clock when Open started the tool
    std::atomic<bool> inputEnded_{false};  // Finish ended the tool's input, all of it taken
};

// How long Finish waits for a tool to write its file after its input ended.
// Generous: killing a tool that is still writing leaves a truncated file.
constexpr int kAudioToolFinishMs = 10 * 60 * 1000;
