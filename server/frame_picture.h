// "kz/frame.jpg" of the main server: the frame a running task has just
// decoded, as a JPEG picture. The frame is the job's remote copy (kept every
// "overall.preview.remote" frames); it is read under the job-access lock and
// the job's mutex, converted to BGR24 by one scaler shared by the requests
// and compressed with libjpeg through a destination that writes by callback.
#pragma once

#include "server/http_server.h"

#include <cstddef>
#include <cstdint>

// Query: "index" (queue index, default 0), "width" and "height" (at most the
// frame's; the first request for a job and frame geometry decides the size).
uint32_t ServeFrameJpeg(HttpRequestParam* param);
// The row's control function: event 1 (the server stops) frees the shared scaler.
int32_t FrameJpegUninit(int32_t event, int32_t reserved, HttpServer* server);
// Appends the bytes to the current reply's heap buffer.
int JpegWriteCallback(const uint8_t* bytes, size_t length);
