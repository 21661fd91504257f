// The pictures drawn over the preview strip: the cell icons and the two
// corner icons of the picture area. All are square, kStripIconSize pixels.
#pragma once

#include <SDL.h>

inline constexpr int kStripIconSize = 16;

enum class StripIcon {
    Unmarked,      // over a cell that is not marked: an empty box
    MarkedUnmark,  // first over a marked cell: a ticked box; a click unmarks
    MarkedSave,    // second over a marked cell: a disk; a click saves the frame
    Storing,       // the picture's corner while frames are kept: a red dot
    StripFull,     // the corner instead when every other cell is marked: a yellow bar
};

// A new 24-bit surface with the icon; null on failure. The caller owns it.
SDL_Surface* MakeStripIcon(StripIcon icon);
