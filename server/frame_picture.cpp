#include "server/frame_picture.h"

#include "core/job/transcode_job.h"
#include "core/media/color_space.h"
#include "core/media/jpeg_compress.h"
#include "core/media/scaler.h"
#include "core/prefs/pref_access.h"
#include "core/run/progress.h"
#include "core/tasks/task_queue.h"
#include "server/http_request.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kContentTypeJpeg = 8;

// The one scaler of the frame requests and what it was set up for; used on the main server's thread only.
struct FrameScaler {
    std::unique_ptr<Scaler> scaler;
    const TranscodeJob* job = nullptr;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int32_t colorSpace = -1;
    int width = 0;
    int height = 0;
};

FrameScaler& SharedScaler() {
    static FrameScaler shared;
    return shared;
}

HttpRequestParam* g_currentReply = nullptr;

struct Picture {
    std::vector<uint8_t> bgr;  // rows packed
    int width = 0;
    int height = 0;
};

// A requested side: the frame's own for none, nought, a negative or a bigger one.
int Side(int requested, int own) { return requested > 0 && requested < own ? requested : own; }

// The job's frame as BGR24, converted under the job's mutex; false without a frame or when it cannot be converted.
bool TakeFrame(TranscodeJob& job, int wantWidth, int wantHeight, Picture& picture) {
    const int width = job.previewWidth, height = job.previewHeight;
    const int32_t layout = job.previewColorSpace;
    if (width <= 0 || height <= 0 || job.previewFrameBytes <= 0 ||
        job.previewFrame.size() < static_cast<size_t>(job.previewFrameBytes))
        return false;
    if (layout == kColorBGR24) {
        if (job.previewFrame.size() < static_cast<size_t>(width) * height * 3) return false;
        picture.width = width;
        picture.height = height;
        picture.bgr.assign(job.previewFrame.begin(), job.previewFrame.begin() + static_cast<ptrdiff_t>(width) * height * 3);
        return true;
    }
    FrameScaler& shared = SharedScaler();
    // A new job, or one at a reused address with another geometry, gets a new set-up.
    if (!shared.scaler || shared.job != &job || shared.sourceWidth != width || shared.sourceHeight != height ||
        shared.colorSpace != layout) {
        if (!shared.scaler) shared.scaler = std::make_unique<Scaler>();
        shared.scaler->Free();
        shared.job = nullptr;
        shared.width = Side(wantWidth, width);
        shared.height = Side(wantHeight, height);
        shared.scaler->SetSource(width, height, layout);
        shared.scaler->SetTarget(shared.width, shared.height, kColorBGR24);
        if (shared.width <= 0 || shared.height <= 0 || !shared.scaler->Init(0)) return false;
        shared.job = &job;
        shared.sourceWidth = width;
        shared.sourceHeight = height;
        shared.colorSpace = layout;
    }
    const uint8_t* converted = shared.scaler->Convert(job.previewFrame.data());
    if (!converted) return false;
    picture.width = shared.width;
    picture.height = shared.height;
    picture.bgr.assign(converted, converted + static_cast<ptrdiff_t>(shared.width) * shared.height * 3);
    return true;
}

// Compresses the picture into the current reply; false on a libjpeg error.
bool Compress(const Picture& picture, int quality) {
    return CompressJpeg24(picture.bgr.data(), picture.width, picture.height, JpegPixels::Bgr, quality, JpegWriteCallback);
}

}  // namespace

int JpegWriteCallback(const uint8_t* bytes, size_t length) {
    HttpRequestParam* reply = g_currentReply;
    if (!reply || length == 0) return 0;
    void* grown = std::realloc(reply->buffer, static_cast<size_t>(reply->size) + length);
    if (!grown) return 0;
    reply->buffer = static_cast<char*>(grown);
    std::memcpy(reply->buffer + reply->size, bytes, length);
    reply->size += static_cast<int32_t>(length);
    return 0;
}

uint32_t ServeFrameJpeg(HttpRequestParam* param) {
    ParseQueryVars(param);
    const int32_t index = GetQueryVarInt(param->vars, "index", 0);
    const int32_t wantWidth = GetQueryVarInt(param->vars, "width", 0);
    const int32_t wantHeight = GetQueryVarInt(param->vars, "height", 0);
    Picture picture;
    {
        QueueSnapshot queue;  // holds the task while its job is read
        if (index < 0 || index >= static_cast<int32_t>(queue.tasks().size())) return 0;
        bool taken = false;
        const bool running = WithRunningJob(queue.tasks()[static_cast<size_t>(index)], [&](TranscodeJob& job) {
            taken = TakeFrame(job, wantWidth, wantHeight, picture);
        });
        if (!running || !taken) return 0;
    }
    char* const room = param->buffer;
    const int32_t roomSize = param->size;
    param->buffer = nullptr;
    param->size = 0;
    g_currentReply = param;
    const bool compressed = Compress(picture, GetPrefInt("overall.preview.jpegQuality"));
    g_currentReply = nullptr;
    if (!compressed || !param->buffer) {
        std::free(param->buffer);
        param->buffer = room;
        param->size = roomSize;
        return 0;
    }
    param->contentType = kContentTypeJpeg;
    return kReplyBuffer | kReplyHeap;
}

int32_t FrameJpegUninit(int32_t event, int32_t, HttpServer*) {
    if (event == 1) SharedScaler() = FrameScaler{};
    return 0;
}
