/*
 * Draws each icon on a new dark square surface from outlines and filled rectangles, later shapes
 * covering earlier ones.
 */
#include "gui/strip_icons.h"

#include "gui/sdl_pictures.h"

namespace {

constexpr Uint32 kWhite = 0xFFFFFF;

void Fill(SDL_Surface* surface, int x, int y, int width, int height, Uint32 colour) {
    SDL_Rect area{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(width),
                  static_cast<Uint16>(height)};
    SDL_FillRect(surface, &area, MapColour(surface, colour));
}

}  // namespace

SDL_Surface* MakeStripIcon(StripIcon icon) {
    constexpr int s = kStripIconSize;
    SDL_Surface* surface = CreateBgrSurface(s, s);
    if (!surface) return nullptr;
    Fill(surface, 0, 0, s, s, 0x202020);
    switch (icon) {
        case StripIcon::Unmarked: DrawOutline(surface, 3, 3, s - 6, s - 6, kWhite); break;
        case StripIcon::MarkedUnmark:
            DrawOutline(surface, 3, 3, s - 6, s - 6, kWhite);
            // The tick's short stroke goes down from (5,7) to (8,10) and the long one up from
            // (9,9) to (13,5), one pixel past the box, whose last column is 12.
            for (int i = 0; i < 4; ++i) Fill(surface, 5 + i, 7 + i, 1, 2, 0x40FF40);
            for (int i = 0; i < 5; ++i) Fill(surface, 9 + i, 9 - i, 1, 2, 0x40FF40);
            break;
        case StripIcon::MarkedSave:
            // The blue body comes first, because the white and grey areas are painted over it.
            Fill(surface, 2, 2, s - 4, s - 4, 0x3060FF);
            Fill(surface, 5, 2, s - 10, 5, kWhite);
            Fill(surface, 4, 9, s - 8, 5, 0xC0C0C0);
            break;
        case StripIcon::Storing: Fill(surface, 4, 4, s - 8, s - 8, 0xFF2020); break;
        case StripIcon::StripFull: Fill(surface, 2, 6, s - 4, 4, 0xFFE020); break;
    }
    return surface;
}
