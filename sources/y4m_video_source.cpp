#include "sources/y4m_video_source.h"

#include "core/media/byte_reader.h"
#include "core/media/color_space.h"
#include "core/media/yuv4mpeg.h"
#include "sources/tool_start.h"

#include <cstring>
#include <string>

bool CY4mVideoSource::ReadStreamHeader(TranscodeJob* job) {
    const int fd = videoFd;
    // A tool that never opens its video output must not hold the job here.
    if (fd <= 0 || !WaitReadable(fd, kFirstBytesWaitMs)) return false;
    std::string line;
    if (ReadY4mHeaderLine(DescriptorReader(fd), line) != 0) return false;
    if (line.rfind("YUV4MPEG2 W", 0) != 0 || ParseY4mHeader(line, format) != 0) return false;
    // An odd size's chroma rows hold a half sample more than the frame size
    // counts, and no encoder takes that size: the next source type must cut it.
    int32_t width = format.width, height = format.height;
    FitToChromaSamples(format.colorSpace, &width, &height);
    if (width != format.width || height != format.height) return false;
    SetupFrames(job);
    return true;
}

bool CY4mVideoSource::ReadFrameMarker() {
    char marker[kY4mFrameMarker.size()];
    return ReadVideo(marker, static_cast<int>(sizeof marker)) == static_cast<int>(sizeof marker) &&
           std::memcmp(marker, kY4mFrameMarker.data(), sizeof marker) == 0;
}

int CY4mVideoSource::ReadFrameInto(uint8_t* buffer, const VideoFormat& layout, int x, int y) {
    if (framesRead >= frameLimit || !ReadFrameMarker()) return -1;
    return CVideoSource::ReadFrameInto(buffer, layout, x, y);
}

int CY4mVideoSource::ReadFrame(void* buffer) {
    if (framesRead >= frameLimit || !ReadFrameMarker()) return -1;
    if (ReadVideo(buffer, frameSize) != frameSize) return -1;
    ++framesRead;
    return frameSize;
}
