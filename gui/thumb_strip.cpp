/*
 * Keeps copies of live video frames in a row of cells, one per time interval, and lets mouse
 * clicks protect, view or save them. StripAddFrame picks a cell through NextFreeCell, copies the
 * raw bytes and has StripDrawCell scale them down through the Scaler base. A cell's mark links the
 * two sides: StripOnClick sets or clears it, and NextFreeCell passes marked cells over.
 * InitThumbStrip has to succeed first, since frames and clicks are ignored while there are no
 * cells. It does not set the screen, the picture height or the callbacks, which the owner
 * supplies.
 */
#include "gui/thumb_strip.h"

#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "gui/gui_calls.h"
#include "gui/gui_helpers.h"
#include "gui/jpeg_file.h"
#include "gui/sdl_pictures.h"
#include "gui/strip_icons.h"
#include "kzcommon/value_utils.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr Uint32 kOutline = 0xFFFFFF;
constexpr Uint8 kIconAlpha = 128;

SDL_Surface* TranslucentIcon(StripIcon which) {
    SDL_Surface* icon = MakeStripIcon(which);
    if (icon) SDL_SetAlpha(icon, SDL_SRCALPHA, kIconAlpha);
    return icon;
}

// Nulling the caller's pointer lets FreeThumbStrip run repeatedly, as it does from InitThumbStrip
// and again from the destructor, without freeing a surface twice.
void FreeSurface(SDL_Surface*& surface) {
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
}

int CellX(const ThumbStrip& strip, int index) { return index * strip.cellWidth; }

// The next unmarked cell after the current one in cyclic order, the current
// one not counted (a single cell counts itself); -1 when there is none.
int NextFreeCell(const ThumbStrip& strip) {
    const int n = strip.cellCount;
    for (int k = 0; k < n; ++k) {
        // With 4 cells and current 1 the order is 2, 3, 0, and 1 is passed over, so the newest
        // frame is not overwritten at once. A fresh strip has current -1 and starts at cell 0.
        const int i = (strip.current + 1 + k) % n;
        if (i == strip.current && n > 1) continue;
        if (!strip.cells[static_cast<size_t>(i)].marked) return i;
    }
    return -1;
}

bool AllMarked(const ThumbStrip& strip) {
    for (const StripCell& cell : strip.cells)
        if (!cell.marked) return false;
    return true;
}

// The kept frame of a cell as a frame record of the first frame's format.
PreviewFrameInfo StoredFrame(const ThumbStrip& strip, const StripCell& cell) {
    // Copies only the description; the pixels stay in the cell, so the record is good until that
    // cell is overwritten or freed.
    PreviewFrameInfo frame = strip.sourceFormat;
    frame.frameNumber = cell.frameNumber;
    frame.frame = cell.data.get();
    return frame;
}

// The current task's destination as it stands, read on the GUI thread; "" without one.
std::string CurrentTaskDestination() {
    std::string destination;
    SendToGui([&destination] {
        if (Task* task = GetCurrentTask()) destination = task->destFile.str();
    });
    return destination;
}

}  // namespace

ThumbStrip::~ThumbStrip() { FreeThumbStrip(*this); }

bool InitThumbStrip(ThumbStrip& strip, const PreviewFrameInfo& first, int cellCount, int interval) {
    FreeThumbStrip(strip);
    strip.cellCount = cellCount < 1 ? 1 : cellCount;
    strip.sourceFormat = first;
    strip.sourceFormat.frame = nullptr;
    // Both sides are divided by the cell count, which keeps the picture's proportions: 720x480
    // with 5 cells gives 144x96. Integer division can leave a few columns unused at the right.
    strip.cellWidth = first.width / strip.cellCount;
    strip.cellHeight = first.height / strip.cellCount;
    strip.Free();
    strip.SetSource(first.width, first.height, first.colorSpace);
    strip.SetTarget(strip.cellWidth, strip.cellHeight, kColorBGR24);
    // Kept frames are converted at full source size later, so a first frame with fewer bytes than
    // the scaler's source frame is turned down here.
    if (strip.cellWidth <= 0 || strip.cellHeight <= 0 || first.frameBytes < strip.SourceFrameSize() ||
        !strip.Init(0))
        return false;
    strip.cellPicture = CreateBgrSurface(strip.cellWidth, strip.cellHeight);
    if (!strip.cellPicture) return false;
    strip.cells.resize(static_cast<size_t>(strip.cellCount));
    // make_unique zeroes the buffers, so a cell marked before it has kept a frame is still drawn
    // from defined bytes.
    for (StripCell& cell : strip.cells) {
        cell.size = first.frameBytes;
        cell.data = std::make_unique<uint8_t[]>(static_cast<size_t>(cell.size));
    }
    strip.current = -1;
    strip.lastTick = 0;
    strip.showingStored = false;
    strip.interval = interval < 1 ? 1 : interval;
    strip.cellIcons[0] = TranslucentIcon(StripIcon::Unmarked);
    strip.cellIcons[1] = TranslucentIcon(StripIcon::MarkedUnmark);
    strip.cellIcons[2] = TranslucentIcon(StripIcon::MarkedSave);
    strip.cornerIcons[0] = TranslucentIcon(StripIcon::Storing);
    strip.cornerIcons[1] = TranslucentIcon(StripIcon::StripFull);
    return true;
}

void FreeThumbStrip(ThumbStrip& strip) {
    strip.cells.clear();
    FreeSurface(strip.cellPicture);
    for (SDL_Surface*& icon : strip.cellIcons) FreeSurface(icon);
    for (SDL_Surface*& icon : strip.cornerIcons) FreeSurface(icon);
}

void StripAddFrame(ThumbStrip& strip, const PreviewFrameInfo& frame) {
    if (strip.cells.empty() || !frame.frame) return;
    const int64_t now = strip.clockMs ? strip.clockMs() : GetTime();
    // Time is cut into numbered slots: at 500 ms, 1999 falls in slot 3 and 2000 in slot 4, so a
    // frame at 2000 is kept even if the last one was kept 1 ms before.
    const int64_t tick = now / strip.interval;
    if (tick != strip.lastTick) {
        const int next = NextFreeCell(strip);
        // lastTick stays as it was, so the next frame tries again and a cell unmarked meanwhile is
        // used without waiting for another interval.
        if (next < 0) {
            DrawAt(strip.cornerIcons[1], strip.screen, 0, 0);
            return;
        }
        StripCell& cell = strip.cells[static_cast<size_t>(next)];
        // A frame of another size than the first one is not the strip's to keep.
        if (frame.frameBytes < cell.size) return;
        std::memcpy(cell.data.get(), frame.frame, static_cast<size_t>(cell.size));
        cell.frameNumber = frame.frameNumber;
        strip.current = next;
        StripDrawCell(strip, next);
        strip.lastTick = tick;
    }
    DrawAt(strip.cornerIcons[0], strip.screen, 0, 0);
}

void StripDrawCell(ThumbStrip& strip, int index) {
    if (index < 0 || index >= strip.cellCount || !strip.screen) return;
    const StripCell& cell = strip.cells[static_cast<size_t>(index)];
    const int x = CellX(strip, index), y = strip.frameHeight;
    // The scaler's own buffer has the padding libswscale may write past a frame.
    if (const uint8_t* picture = strip.Convert(cell.data.get())) {
        CopyRowsInto(strip.cellPicture, 0, 0, picture, strip.cellWidth, strip.cellHeight);
        DrawAt(strip.cellPicture, strip.screen, x, y);
    }
    DrawOutline(strip.screen, x, y, strip.cellWidth, strip.cellHeight, kOutline);
    if (cell.marked) {
        DrawAt(strip.cellIcons[1], strip.screen, x, y);
        // StripOnClick finds these icons by the size of cellIcons[0], so the cell icons need one
        // common width and height.
        if (strip.cellIcons[1]) DrawAt(strip.cellIcons[2], strip.screen, x + strip.cellIcons[1]->w, y);
    } else {
        DrawAt(strip.cellIcons[0], strip.screen, x, y);
    }
}

void StripSetCellMark(ThumbStrip& strip, int index, bool marked) {
    if (index < 0 || index >= strip.cellCount) return;
    strip.cells[static_cast<size_t>(index)].marked = marked;
    // Redrawn whole either way, so a mark's translucent icons never pile up on the last ones.
    StripDrawCell(strip, index);
}

void StripShowStoredFrame(ThumbStrip& strip, int index) {
    if (index < 0 || index >= strip.cellCount) {
        strip.showingStored = false;
        return;
    }
    if (strip.drawPicture) strip.drawPicture(StoredFrame(strip, strip.cells[static_cast<size_t>(index)]));
    if (strip.flipScreen) strip.flipScreen();
    strip.showingStored = true;
}

void StripOnClick(ThumbStrip& strip, int x, int y, int button) {
    if (strip.cells.empty()) return;
    if (y >= strip.frameHeight) {
        const int index = strip.cellWidth > 0 ? x / strip.cellWidth : strip.cellCount;
        const bool exists = index >= 0 && index < strip.cellCount;
        if (button != SDL_BUTTON_LEFT) {
            strip.showingStored = false;
            if (exists) StripSetCellMark(strip, index, false);
            return;
        }
        if (!exists || !strip.cells[static_cast<size_t>(index)].marked) {
            StripSetCellMark(strip, index, true);
            return;
        }
        const SDL_Surface* grid = strip.cellIcons[0];
        // Icons are hit by grid position from the cell's left edge: with 144-wide cells and
        // 16-wide icons, x 310 is in cell 2, which starts at 288, and (310 - 288) / 16 gives
        // column 1, the save icon.
        const int column = grid ? (x - CellX(strip, index)) / grid->w : -1;
        const int row = grid ? (y - strip.frameHeight) / grid->h : -1;
        if (column == 0 && row == 0) {
            StripSetCellMark(strip, index, false);
        } else if (column == 1 && row == 0) {
            SaveStripFrame(strip, index, CurrentTaskDestination());
            StripDrawCell(strip, index);
        } else {
            StripShowStoredFrame(strip, index);
        }
        return;
    }
    const SDL_Surface* corner = strip.cornerIcons[0];
    // The space bar's (0, 0) lands here too, so it works on all marks at once: they are cleared
    // only when every cell is marked, otherwise all are set.
    if (corner && x < corner->w && y < corner->h) {
        const bool unmark = AllMarked(strip);
        for (int i = 0; i < strip.cellCount; ++i) StripSetCellMark(strip, i, !unmark);
        if (unmark) strip.showingStored = false;
        return;
    }
    strip.showingStored = false;
}

std::string StripFrameFileName(const std::string& destination, int frameNumber) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%06d.jpg", frameNumber);
    // Only a dot in the file name starts an extension: a dotted folder is kept whole.
    const size_t slash = destination.find_last_of("/\\");
    // Frame 42 of "movie.avi" becomes "movie_000042.jpg"; in "/a.b/movie" the last dot lies before
    // the slash, so the suffix is appended to the whole path.
    const size_t dot = destination.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? destination.substr(0, dot) : destination) + suffix;
}

int SaveStripFrame(ThumbStrip& strip, int index, const std::string& destination) {
    if (destination.empty() || index < 0 || index >= strip.cellCount) return -1;
    const StripCell& cell = strip.cells[static_cast<size_t>(index)];
    const float ratio = GetPrefFloat("videofilter.screenshot.ratio");
    int width = strip.sourceFormat.width, height = strip.sourceFormat.height;
    // A ratio of 0, below 0 or exactly 1 keeps the source size; 0.5 turns 720x480 into 360x240.
    if (ratio > 0 && ratio != 1) {
        width = static_cast<int>(static_cast<float>(width) * ratio);
        height = static_cast<int>(static_cast<float>(height) * ratio);
    }
    // A separate scaler, because the strip's own stays set to the cell size for StripDrawCell.
    Scaler scaler;
    scaler.SetSource(strip.sourceFormat.width, strip.sourceFormat.height, strip.sourceFormat.colorSpace);
    scaler.SetTarget(width, height, kColorBGR24);
    if (width <= 0 || height <= 0 || !scaler.Init(0)) return -1;
    const uint8_t* picture = scaler.Convert(cell.data.get());
    if (!picture) return -1;
    return WriteJpegFile(StripFrameFileName(destination, cell.frameNumber).c_str(),
                         GetPrefInt("videofilter.screenshot.quality"), width, height, picture);
}
