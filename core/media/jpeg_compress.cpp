#include "core/media/jpeg_compress.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg's destination that hands each full block to the sink.
struct CallbackDestination {
    jpeg_destination_mgr manager;
    const JpegSink* sink;
    JOCTET block[4096];
};

void InitDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<CallbackDestination*>(info->dest);
    dest->manager.next_output_byte = dest->block;
    dest->manager.free_in_buffer = sizeof dest->block;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    auto* dest = reinterpret_cast<CallbackDestination*>(info->dest);
    (*dest->sink)(dest->block, sizeof dest->block);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<CallbackDestination*>(info->dest);
    (*dest->sink)(dest->block, sizeof dest->block - dest->manager.free_in_buffer);
}

// An error ends the compression, never the program (libjpeg's own handler exits).
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
void NoJpegMessage(j_common_ptr) {}

// The compression proper, with libjpeg's errors jumping back here: only
// plain data lives across the jump. row has room for one picture row of a
// BGR picture (an RGB one is handed to libjpeg as it is).
bool CompressGuarded(const uint8_t* pixels, int width, int height, int quality, const JpegSink* sink,
                     JSAMPLE* row) {
    jpeg_compress_struct info {};
    ErrorJump errors {};
    CallbackDestination dest {};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.output_message = NoJpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    dest.manager.init_destination = InitDestination;
    dest.manager.empty_output_buffer = EmptyOutputBuffer;
    dest.manager.term_destination = TermDestination;
    dest.sink = sink;
    info.dest = &dest.manager;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = pixels + static_cast<size_t>(info.next_scanline) * rowBytes;
        if (row) {
            for (size_t x = 0; x < rowBytes; x += 3) {
                row[x] = source[x + 2];
                row[x + 1] = source[x + 1];
                row[x + 2] = source[x];
            }
        }
        JSAMPROW rows[1] = {row ? row : const_cast<JSAMPROW>(source)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool CompressJpeg24(const uint8_t* pixels, int width, int height, JpegPixels order, int quality,
                    const JpegSink& sink) {
    if (!pixels || width <= 0 || height <= 0 || !sink) return false;
    std::vector<JSAMPLE> row(order == JpegPixels::Bgr ? static_cast<size_t>(width) * 3 : 0);
    return CompressGuarded(pixels, width, height, quality, &sink, row.empty() ? nullptr : row.data());
}
