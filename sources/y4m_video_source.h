// The base of the sources whose tool writes a YUV4MPEG2 stream to the video
// pipe (FFmpeg, VLC): the stream header gives the format, and each frame
// comes behind its "FRAME\n" marker.
#pragma once

#include "core/job/video_source.h"

class CY4mVideoSource : public CVideoSource {
public:
    // One frame after its marker: frameSize, or -1 at the limit, at the end
    // or on a marker other than "FRAME\n".
    int ReadFrame(void* buffer) override;
    // The same, composed into a larger picture (stacking).
    int ReadFrameInto(uint8_t* buffer, const VideoFormat& layout, int x, int y) override;

private:
    // Consumes the marker ahead of each frame; false at the end or on another marker.
    bool ReadFrameMarker();

protected:
    // Reads the stream header line from the video pipe into format and sets
    // the frames up. False when no whole header with its tokens arrives,
    // nothing within kFirstBytesWaitMs, or a size that the layout's chroma
    // samples do not cover whole (an odd one for 4:2:0).
    bool ReadStreamHeader(TranscodeJob* job);
};
