// The CD audio source: reads the raw sectors of one audio track of a disc in
// a drive or a BIN/CUE image, named "<drive>/TrackNN.cda"; 44100 Hz stereo
// 16-bit, 2352 bytes a sector. ProbeCdaTask describes such a task for the scan.
#pragma once

#include "core/job/audio_source.h"
#include "sources/disc_access.h"

struct Task;

class CCDAudioSource : public CAudioSource {
public:
    CCDAudioSource();
    const char* GetName() override { return "CD Audio"; }
    bool Open(TranscodeJob* job) override;
    void Close() override;
    int Seek(int milliseconds) override;
    int ReadAudio(void* buffer, int count) override;
    void SetRange(TranscodeJob* job) override;

    // Opens the track of that path (no job needed).
    bool OpenTrack(const std::string& path);

protected:
    // count sectors from start into buffer: 0 or -1.
    virtual int ReadSectors(int32_t start, void* buffer, int count);

    DiscDriveHandle drive_;
    int32_t firstSector_ = 0;
    int32_t currentSector_ = 0;
    int32_t endSector_ = 0;
};

// Fills a .cda task's audio description, duration and size; false when the
// path names no track of a readable disc, or a data track.
bool ProbeCdaTask(Task* task);
