// The drop box while the queue runs: the two progress bars at the foot of
// the picture and the mosaic of thumbnails that a drawing thread fades in.
#include "gui/dlg_drop_box.h"

#include "core/host/engine_host.h"
#include "core/media/color_space.h"
#include "core/run/progress.h"
#include "core/tasks/task_queue.h"
#include "core/threads/job_threads.h"
#include "gui/startup_state.h"

#include <SDL/SDL_rotozoom.h>

#include <cstdio>

namespace {

constexpr int kOverlayPicture = 304;
constexpr double kDefaultFrameRate = 25.0;

// Whether a task follows this one in the queue.
bool TaskFollows(const Task* task) {
    // The last task and a task that is not in the queue both give false.
    QueueSnapshot queue;
    const std::vector<Task*>& tasks = queue.tasks();
    for (size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i] == task) return i + 1 < tasks.size();
    return false;
}

// Columns of the bar's picture for a percentage, blitted at the strip's left.
void BlitBar(SDL_Surface* bar, SDL_Surface* screen, int y, double percent) {
    if (!bar) return;
    // Keeps the source width within the picture: 50 percent of a bar 300 wide copies 150 columns,
    // and values outside 0 to 100 are cut to the ends.
    const double share = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    SDL_Rect part{0, 0, static_cast<Uint16>(bar->w * share / 100), static_cast<Uint16>(bar->h)};
    SDL_Rect at{0, static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(bar, &part, screen, &at);
}

// The frame rate sets the thumbnail spacing, so a task without a video stream or with a zero
// denominator gets the default instead of a division by zero.
double FrameRateOf(const Task& task) {
    if (task.videoStreams.empty() || task.videoStreams[0].fpsDen == 0) return kDefaultFrameRate;
    return static_cast<double>(task.videoStreams[0].fpsNum) / task.videoStreams[0].fpsDen;
}

}  // namespace

// Redraws the strip from scratch on each call; a null task leaves it black and passes a null
// caption.
void CDlgDropBox::ShowProgress(Task* task) {
    char caption[64] = "";
    {
        // The drawing thread blits to the same screen surface, so the strip is painted under the
        // screen mutex. The scope ends before Flip and SetCaption.
        std::lock_guard<std::recursive_mutex> lock(screenMutex());
        SDL_Surface* surface = screen();
        if (!surface) return;
        const int barHeight = bar1_ ? bar1_->h : 0;
        SDL_Rect strip{0, static_cast<Sint16>(height_ - barHeight), static_cast<Uint16>(width_),
                       static_cast<Uint16>(barHeight)};
        // Wiped first because a bar can be shorter than the one drawn before, for instance when
        // the next task starts.
        SDL_FillRect(surface, &strip, 0);
        if (task) {
            const float queue = GetQueueProgress(task);
            BlitBar(bar2_, surface, strip.y, task->progress);
            // The queue bar is drawn over the task bar, and its figure added, when a file has
            // already been processed or another task follows. For a lone task it would say nothing
            // new.
            if (AppHost().stats.processedFiles > 0 || TaskFollows(task)) {
                BlitBar(bar1_, surface, strip.y, queue);
                std::snprintf(caption, sizeof caption, "%.1f%% / %.1f%%", static_cast<double>(task->progress),
                              static_cast<double>(queue));
            } else {
                std::snprintf(caption, sizeof caption, "%.1f%%", static_cast<double>(task->progress));
            }
        }
    }
    Flip();
    SetCaption(task ? caption : nullptr);
}

// Without a frame this is a signal: a task starts the drawing thread, no task stops it and frees
// the scaler. With a frame it feeds the mosaic, which is set up from the first usable frame; a
// failed setup is tried again with the next one.
void CDlgDropBox::ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task) {
    if (!frame) {
        if (task) {
            StartDrawing();
        } else {
            StopDrawing();
            scaler_.Free();
        }
        return;
    }
    if (!task || !drawing_.joinable()) return;
    if (!mosaicReady_ && !PrepareMosaic(*frame, *task)) return;
    // Frames of another geometry than the mosaic was set up for are not drawn.
    if (frame->width != frameWidth_ || frame->height != frameHeight_ || frame->colorSpace != frameColorSpace_) return;
    if (count_ >= mosaic_.rows * mosaic_.columns) return;
    // With an interval of 136, thumbnails 0, 1 and 2 wait for frames 0, 136 and 272; if that exact
    // frame is not delivered, the next later one serves.
    if (frame->frameNumber < count_ * mosaic_.interval) return;
    AddThumbnail(*frame);
}

// Builds the surfaces in locals and publishes them at the end, so a failure leaves the members the
// drawing thread reads untouched. The overlay is optional; the tile and the scaler are not.
bool CDlgDropBox::PrepareMosaic(const PreviewFrameInfo& frame, Task& task) {
    const int barHeight = bar1_ ? bar1_->h : 0;
    mosaic_ = ComputeMosaic(width_, height_, barHeight, columns_, frame.width, frame.height, task.duration,
                            FrameRateOf(task));
    if (!mosaic_.usable()) return false;
    SDL_Surface* overlay = nullptr;
    if (SDL_Surface* frameArt = LoadPngResource(ResourceLibrary(), kOverlayPicture)) {
        overlay = zoomSurface(frameArt, static_cast<double>(mosaic_.tileWidth) / frameArt->w,
                              static_cast<double>(mosaic_.tileHeight) / frameArt->h, SMOOTHING_ON);
        SDL_FreeSurface(frameArt);
    }
    SDL_Surface* tile = SDL_CreateRGBSurface(SDL_SWSURFACE, mosaic_.tileWidth, mosaic_.tileHeight, 24, 0xff0000,
                                             0xff00, 0xff, 0);
    if (!tile) {
        if (overlay) SDL_FreeSurface(overlay);
        return false;
    }
    scaler_.SetSource(frame.width, frame.height, frame.colorSpace);
    scaler_.SetTarget(mosaic_.tileWidth, mosaic_.tileHeight, kColorBGR24);
    if (!scaler_.Init(0)) {
        SDL_FreeSurface(tile);
        if (overlay) SDL_FreeSurface(overlay);
        return false;
    }
    // From here on the drawing thread can see the surfaces, and StopDrawing is what frees them.
    std::lock_guard<std::mutex> lock(drawingMutex_);
    tile_ = tile;
    overlay_ = overlay;
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    frameColorSpace_ = frame.colorSpace;
    mosaicReady_ = true;
    return true;
}

void CDlgDropBox::AddThumbnail(const PreviewFrameInfo& frame) {
    // Scaled outside the lock: the drawing thread holds it while a thumbnail fades in.
    const uint8_t* scaled = scaler_.Convert(frame.frame);
    // count_ is not raised on failure, so the next frame is tried for the same place.
    if (!scaled) return;
    const int barHeight = bar1_ ? bar1_->h : 0;
    {
        std::lock_guard<std::mutex> lock(drawingMutex_);
        if (!tile_) return;
        int x = 0, y = 0;
        MosaicTilePosition(mosaic_, height_, barHeight, count_, x, y);
        tileRect_ = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(mosaic_.tileWidth),
                     static_cast<Uint16>(mosaic_.tileHeight)};
        // BGR bytes are a 24-bit surface with red in the high byte, little-endian.
        SDL_LockSurface(tile_);
        // The scaler's rows are read as packed, 3 bytes a pixel, while the surface's pitch may
        // include padding, so the copy goes line by line.
        const size_t row = static_cast<size_t>(mosaic_.tileWidth) * 3;
        for (int line = 0; line < mosaic_.tileHeight; ++line)
            std::copy(scaled + line * row, scaled + (line + 1) * row,
                      static_cast<uint8_t*>(tile_->pixels) + static_cast<size_t>(line) * tile_->pitch);
        SDL_UnlockSurface(tile_);
        // Set under the mutex together with the tile, so the waiting thread cannot miss it between
        // its check and its sleep.
        drawingSignalled_ = true;
    }
    drawingEvent_.notify_one();
    ++count_;
}

void CDlgDropBox::StartDrawing() {
    // A joinable thread is what counts as running; a second start leaves the current mosaic alone.
    if (drawing_.joinable()) return;
    count_ = 0;
    mosaicReady_ = false;
    mosaic_ = {};
    DrawBackground();
    // The state is reset before the thread exists, so it cannot wake on a signal left from the
    // last run.
    drawingSignalled_ = false;
    drawing_ = std::thread([this] { DrawingLoop(); });
}

// Sleeps until a thumbnail or a stop is signalled. The mutex is held through the whole fade, so
// the tile can be neither overwritten nor freed meanwhile; AddThumbnail and StopDrawing wait for
// it.
void CDlgDropBox::DrawingLoop() {
    for (;;) {
        std::unique_lock<std::mutex> lock(drawingMutex_);
        drawingEvent_.wait(lock, [this] { return drawingSignalled_; });
        drawingSignalled_ = false;
        if (!tile_) {
            if (stopDrawing_) return;
            continue;
        }
        FadeIn(tile_, tileRect_);
        if (overlay_) {
            // Taken while drawingMutex_ is held. Code that holds the screen mutex must not wait
            // for drawingMutex_, or the two threads could block each other.
            std::lock_guard<std::recursive_mutex> screenLock(screenMutex());
            if (SDL_Surface* surface = screen()) {
                // SDL writes the clipped rectangle back into its argument, hence the copy.
                SDL_Rect at = tileRect_;
                SDL_BlitSurface(overlay_, nullptr, surface, &at);
            }
        }
        Flip();
    }
}

void CDlgDropBox::StopDrawing() {
    if (!drawing_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(drawingMutex_);
        if (tile_) SDL_FreeSurface(tile_);
        if (overlay_) SDL_FreeSurface(overlay_);
        // A null tile together with stopDrawing_ is what makes DrawingLoop return.
        tile_ = overlay_ = nullptr;
        stopDrawing_ = true;
        drawingSignalled_ = true;
    }
    drawingEvent_.notify_one();
    // Joined outside the lock, since the thread needs the mutex to wake up and leave.
    drawing_.join();
    // Cleared after the join, when no thread reads them any more, so that StartDrawing can run
    // again.
    stopDrawing_ = false;
    drawingSignalled_ = false;
    mosaicReady_ = false;
}
