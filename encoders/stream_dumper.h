// CVideoStreamDumper: the source's video stream, as it lies in the source
// file, copied into an elementary stream file by the media player's stream
// dump. The player reads the source itself: the job decodes nothing for it.
#pragma once

#include "core/job/video_encoder.h"

class CVideoStreamDumper : public CVideoEncoder {
public:
    CVideoStreamDumper();
    const char* GetName() override { return "Video Stream Dumper"; }
    // "m4v" for an Xvid stream, else "264".
    const char* GetExtension() override;
    // The player's command; false past a first pass.
    bool Prepare(TranscodeJob* job) override;
    // The player is asked for no console: the heartbeat waits on it instead,
    // so the pass lasts as long as the dump does.
    bool Open(TranscodeJob* job) override;
};
