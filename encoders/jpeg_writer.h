// JpegWriter: raw frames into baseline JPEG files with libjpeg, converted to
// RGB at the picture size first when they are not RGB at it already.
#pragma once

#include "core/media/scaler.h"

#include <cstdint>
#include <memory>
#include <string>

class JpegWriter {
public:
    // Frames of width x height; quality 1 to 100 (outside values are clamped).
    JpegWriter(int width, int height, int quality);

    // Pictures of width x height (0 keeps the frame's) from frames in that
    // colour space. False when the frames cannot be made into pictures: no
    // conversion can be set up and they are not RGB at the picture size.
    bool SetScale(int width, int height, int32_t colorSpace);
    // The frame as a JPEG file of that name: the file's length, or -1 when it
    // cannot be converted, created or written (no file is left then).
    int64_t Write(const std::string& fileName, const uint8_t* frame);

    // Whether the frames are converted (else they are RGB at the picture size).
    bool Converts() const { return scaler_ != nullptr; }
    // Bytes of the frames Write takes.
    int32_t FrameSize() const { return frameSize_; }

private:
    int width_;
    int height_;
    int quality_;
    int32_t frameSize_;
    std::unique_ptr<Scaler> scaler_;
};
