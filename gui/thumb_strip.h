// The thumbnail strip of the frame preview's third mode: a row of N cells
// under the picture. Each interval the next cell the user has not marked
// keeps the live frame (raw, as it came); a cell is converted to its small
// picture only when drawn. The user marks cells, looks at a kept frame in the
// picture area, and saves one as a JPEG file beside the task's output.
//
// The strip draws into the preview's screen; every function here runs with
// the preview's surface lock held (StripAddFrame on the thread that hands
// the frames on, StripOnClick on the preview thread).
#pragma once

#include "core/media/scaler.h"
#include "core/threads/job_threads.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct StripCell {
    bool marked = false;
    int32_t size = 0;  // the first frame's data size
    int32_t frameNumber = 0;
    std::unique_ptr<uint8_t[]> data;
};

// The scaler part converts a kept frame to a cell picture.
struct ThumbStrip : Scaler {
    ThumbStrip() = default;
    ~ThumbStrip();

    SDL_Surface* cellPicture = nullptr;  // 24-bit BGR, one cell
    int current = -1;                    // the cell written last
    int64_t lastTick = 0;                // interval number of the last kept frame
    int cellCount = 0;
    int cellWidth = 0, cellHeight = 0;
    bool showingStored = false;  // the picture area shows a kept frame, not the live one
    std::vector<StripCell> cells;
    SDL_Surface* cellIcons[3] = {};    // unmarked; the two of a marked cell
    SDL_Surface* cornerIcons[2] = {};  // while frames are kept; when every other cell is marked
    int interval = 1;                  // milliseconds per kept frame
    PreviewFrameInfo sourceFormat{};   // of the first frame; its frame pointer is not kept

    // What the strip is given by the preview it lives in.
    SDL_Surface* screen = nullptr;
    int frameHeight = 0;  // rows of the picture area; the cell row lies below
    std::function<void(const PreviewFrameInfo&)> drawPicture;  // a frame into the picture area, as a live one
    std::function<void()> flipScreen;
    std::function<int64_t()> clockMs;  // milliseconds since system start
};

// Sets the strip up for frames like the first one (N and the interval at
// least 1): false when the cells or their scaler cannot be made.
bool InitThumbStrip(ThumbStrip& strip, const PreviewFrameInfo& first, int cellCount, int interval);
// Frees the cells, the cell picture and the icons (the scaler part stays).
void FreeThumbStrip(ThumbStrip& strip);
// Keeps the frame when its interval has come, and draws the corner icon.
void StripAddFrame(ThumbStrip& strip, const PreviewFrameInfo& frame);
void StripDrawCell(ThumbStrip& strip, int index);
void StripSetCellMark(ThumbStrip& strip, int index, bool marked);
void StripShowStoredFrame(ThumbStrip& strip, int index);
// A mouse button pressed in the preview window (SDL's button numbers); the
// space bar comes as the left button at (0, 0).
void StripOnClick(ThumbStrip& strip, int x, int y, int button);

// The file a cell's frame is saved to: the destination with its extension
// replaced by "_%06d.jpg" (appended when the file name has no extension).
std::string StripFrameFileName(const std::string& destination, int frameNumber);
// Saves the cell's frame beside the destination, at the size that
// "videofilter.screenshot.ratio" gives: 0, or -1 when nothing was written.
int SaveStripFrame(ThumbStrip& strip, int index, const std::string& destination);
