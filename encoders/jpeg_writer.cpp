#include "encoders/jpeg_writer.h"

#include "core/media/color_space.h"

#include <csetjmp>
#include <cstdio>
#include <unistd.h>

#include <algorithm>

#include <jpeglib.h>

// libjpeg's own error handler ends the program: ours jumps back to Compress.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

namespace {

void JumpBack(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorJump*>(info->err);
    std::longjmp(errors->jump, 1);
}

void Silent(j_common_ptr) {}

}  // namespace

JpegWriter::JpegWriter(int width, int height, int quality)
    : width_(width),
      height_(height),
      quality_(std::clamp(quality, 1, 100)),
      frameSize_(GetFrameSize(width, height, kColorRGB24)),
      info_(std::make_unique<jpeg_compress_struct>()),
      errors_(std::make_unique<JpegErrorJump>()) {
    info_->err = jpeg_std_error(&errors_->manager);
    errors_->manager.error_exit = JumpBack;
    errors_->manager.output_message = Silent;
    jpeg_create_compress(info_.get());
}

JpegWriter::~JpegWriter() { jpeg_destroy_compress(info_.get()); }

bool JpegWriter::SetScale(int width, int height, int32_t colorSpace) {
    scaler_.reset();
    if (width == 0) width = width_;
    if (height == 0) height = height_;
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

// Plain data only between setjmp and longjmp: nothing here has a destructor to skip.
bool JpegWriter::Compress(void* file, const uint8_t* rgb) {
    jpeg_compress_struct* info = info_.get();
    if (setjmp(errors_->jump)) {
        jpeg_abort_compress(info);
        return false;
    }
    jpeg_stdio_dest(info, static_cast<FILE*>(file));
    info->image_width = static_cast<JDIMENSION>(width_);
    info->image_height = static_cast<JDIMENSION>(height_);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality_, TRUE);
    jpeg_start_compress(info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width_) * 3;
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + rowBytes * info->next_scanline);
        jpeg_write_scanlines(info, &row, 1);
    }
    // The destination's end flushes the file and fails on a write error.
    jpeg_finish_compress(info);
    return true;
}

int64_t JpegWriter::Write(const std::string& fileName, const uint8_t* frame) {
    const uint8_t* rgb = scaler_ ? scaler_->Convert(frame) : frame;
    if (!rgb || width_ <= 0 || height_ <= 0) return -1;
    FILE* file = std::fopen(fileName.c_str(), "wbe");
    if (!file) return -1;
    bool written = Compress(file, rgb) && std::fflush(file) == 0;
    const long length = written ? std::ftell(file) : -1;
    written = std::fclose(file) == 0 && written && length > 0;
    if (written) return length;
    // A picture cut short must not pass for one.
    ::unlink(fileName.c_str());
    return -1;
}
