// The base of the sources whose tool writes a YUV4MPEG2 stream to the video
// pipe (FFmpeg, VLC): the stream header gives the format, and each frame
// comes behind its "FRAME\n" marker.
#pragma once

#include "core/video_source.h"

class CY4mVideoSource : public CVideoSource {
public:
    // One frame after its marker: frameSize, or -1 at the limit, at the end
    // or on a marker other than "FRAME\n".
    int ReadFrame(void* buffer) override;

protected:
    // Reads the stream header line from the video pipe into format and sets
    // the frames up. False when no whole header with its tokens arrives, or
    // nothing within kFirstBytesWaitMs.
    bool ReadStreamHeader(TranscodeJob* job);
};
