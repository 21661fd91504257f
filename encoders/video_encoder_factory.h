// Making the video encoder a job asks for, and the file extension of a container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CVideoEncoder;

// The value of "overall.video.encoder".
enum VideoEncoderType : int32_t {
    VideoEncoderX264 = 0,
    VideoEncoderCuda = 1,
    VideoEncoderIntel = 2,
    VideoEncoderJm = 3,
    VideoEncoderXvid = 4,
    VideoEncoderVpx = 5,
    VideoEncoderTheora = 6,
    VideoEncoderVfw = 7,
    VideoEncoderWindowsMedia = 8,
    VideoEncoderFFmpeg = 10,
    VideoEncoderDirac = 11,
    VideoEncoderAmv = 12,
    VideoEncoderImageSequence = 13,
    VideoEncoderStreamDumper = 14,
    VideoEncoderFrameDumper = 15,
    VideoEncoderNull = 16,
};

// A new encoder of that type, or none (9, an unknown type, or a family not built in).
std::unique_ptr<CVideoEncoder> CreateVideoEncoder(int32_t type);

// The extension of a ContainerId; without a container, the video codec's
// ("overall.video.format") elementary-stream extension.
std::string GetContainerExtension(int32_t containerId, bool audioOnly);
