/*
 * Turns one raw frame at a time into a JPEG file. SetScale decides once whether a scaler is
 * needed, and Write then runs each frame through it, or takes the frame as it is, before
 * compressing. Without a SetScale call the frames are taken as RGB at the constructor's size.
 */
#include "encoders/jpeg_writer.h"

#include "core/media/color_space.h"
#include "core/media/jpeg_compress.h"

#include <cstdio>
#include <unistd.h>

#include <algorithm>

JpegWriter::JpegWriter(int width, int height, int quality)
    : width_(width),
      height_(height),
      quality_(std::clamp(quality, 1, 100)),
      frameSize_(GetFrameSize(width, height, kColorRGB24)) {}

bool JpegWriter::SetScale(int width, int height, int32_t colorSpace) {
    scaler_.reset();
    if (width == 0) width = width_;
    if (height == 0) height = height_;
    // Taken from the frame's own size, so it must come before width_ and height_ change to the
    // picture's size below.
    frameSize_ = GetFrameSize(width_, height_, colorSpace);
    if (width == width_ && height == height_ && colorSpace == kColorRGB24) return true;
    auto scaler = std::make_unique<Scaler>();
    scaler->SetSource(width_, height_, colorSpace);
    scaler->SetTarget(width, height, kColorRGB24);
    if (scaler->Init(0)) {
        scaler_ = std::move(scaler);
        width_ = width;
        height_ = height;
        return true;
    }
    // Frames that are RGB at the picture size already need no conversion.
    return colorSpace == kColorRGB24;
}

int64_t JpegWriter::Write(const std::string& fileName, const uint8_t* frame) {
    const uint8_t* rgb = scaler_ ? scaler_->Convert(frame) : frame;
    if (!rgb || width_ <= 0 || height_ <= 0) return -1;
    FILE* file = std::fopen(fileName.c_str(), "wbe");
    if (!file) return -1;
    // The compressor's output callback returns nothing, so a short write is remembered here and
    // checked afterwards.
    bool writeFailed = false;
    const auto toFile = [file, &writeFailed](const uint8_t* bytes, size_t length) {
        if (length && std::fwrite(bytes, 1, length, file) != length) writeFailed = true;
    };
    // Flushing brings out write errors still held back by buffering, before the length is read.
    bool written = CompressJpeg24(rgb, width_, height_, JpegPixels::Rgb, quality_, toFile) && !writeFailed &&
                   std::fflush(file) == 0;
    const long length = written ? std::ftell(file) : -1;
    // fclose stands first so that the file is closed even when writing has already failed.
    written = std::fclose(file) == 0 && written && length > 0;
    if (written) return length;
    // A picture cut short must not pass for one.
    ::unlink(fileName.c_str());
    return -1;
}
