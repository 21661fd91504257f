// CSource and CAudioSource: the bases of every source and of the video
// encoders. A job makes one audio source per track (CreateAudioSource),
// opens it, and its audio decode thread pulls PCM in chunks until the source
// reports its end. The families above the core derive from these.
#pragma once

#include "core/tools/encoder.h"
#include "core/media/wav_header.h"

#include <cstdint>
#include <memory>
#include <string>

struct AudioStreamInfo;

class CSource {
public:
    virtual ~CSource() = default;
    virtual int Reserved0() { return 0; }
};

// The position at which delivery never stops.
constexpr uint64_t kNoAudioEnd = UINT64_MAX;

class CAudioSource : public CEncoder, public CSource {
public:
    CAudioSource();
    const char* GetName() override { return "Default Audio Source"; }

    virtual bool Open(TranscodeJob* job);
    virtual void Close();
    // -1: this source cannot seek.
    virtual int Seek(int milliseconds);
    // Up to count bytes of PCM, never past the end and in whole sample
    // frames of the header's format; -1 at the end.
    virtual int ReadAudio(void* buffer, int count);
    virtual bool StartCapture();
    virtual int StopCapture();
    // Restarts the position with no end, then seeks to the job's start time.
    virtual void SetRange(TranscodeJob* job);
    // The input in the form that stands between double quotes on a command
    // line: the chosen audio stream's own file, the extra audio file, or the
    // paths of the task's join group.
    virtual std::string GetSourcePath(Task* task);
    virtual bool ReadHeader(TranscodeJob* job);
    // Takes input for the decoder; the base drops it.
    virtual int WriteInput(const void* data, int count);
    // True while the source's child runs.
    virtual bool IsRunning();
    // True for the video sources that apply the audio filter chain themselves.
    virtual bool SupportsAudioFilters();
    // Below normal on a single processor, else normal, then "overall.audio.decAffinity".
    virtual void SetDecoderPriority();
    // The processors that "overall.audio.decAffinity" allows (all for 0).
    virtual int GetThreadCount();

    bool feed = false;      // the decoder gets its input through a pipe on its standard input
    int32_t length = 0;     // ms, as a Winamp input plug-in reports it; 0 otherwise
    uint64_t position = 0;  // PCM bytes delivered since the last SetRange
    uint64_t end = kNoAudioEnd;
    WavHeader header;       // the format of the delivered PCM
    int32_t audioDescriptor = 0;  // read by the base ReadAudio; 0 or less is none

protected:
    // The base reading on a descriptor: the end and the sample frames of the
    // header honoured; a descriptor that is not open reads as 0 bytes.
    int ReadAudioFrom(int fd, void* buffer, int count);
    // Reads the WAVE header a decoder writes ahead of its samples by its
    // chunks into header, keeping its format tag (a float filter chain makes
    // MPlayer write float samples). False when no valid header arrives.
    bool ReadWavHeaderFrom(int fd);
    // The priority and affinity steps that the audio and video sources share.
    void SetChildPriority(int belowNormalUpTo, const char* affinityKey);
};

// The processors an affinity preference allows: all for 0, else the mask's
// bits among the first processors (bit index modulo 32).
int CountAllowedProcessors(const char* affinityKey);

// A new source of an AudioSourceType; none outside 0-13 or for a family this
// build does not have.
std::unique_ptr<CAudioSource> CreateAudioSource(int type);
