/*
 * Creates 24-bit surfaces in two byte orders and draws packed pixels, outlines and whole pictures
 * into surfaces. The drawing functions quietly do nothing when given a null surface, so callers
 * may pass on a failed creation.
 */
#include "gui/sdl_pictures.h"

#include <algorithm>
#include <cstring>

SDL_Surface* CreateBgrSurface(int width, int height) {
    // On a little-endian machine the mask 0xFF is the first byte in memory, so blue comes first
    // here. The alpha mask of 0 means that there is no alpha channel.
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF0000, 0xFF00, 0xFF, 0);
}

SDL_Surface* CreateRgbSurface(int width, int height) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF, 0xFF00, 0xFF0000, 0);
}

bool IsBgrSurface(const SDL_Surface* surface) {
    return surface && surface->format->BytesPerPixel == 3 && surface->format->Rmask == 0xFF0000 &&
           surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
}

// Only the right and bottom sides are clipped; a negative x or y, or a start beyond the surface,
// drops the whole call. The surface must have 3 bytes per pixel, which is not checked. With a
// surface 100 wide, x 90 and width 20, each row copies 10 pixels, yet the source still advances by
// 20 pixels, or 60 bytes.
void CopyRowsInto(SDL_Surface* surface, int x, int y, const uint8_t* rows, int width, int height) {
    if (!surface || !rows || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return;
    const int copyWidth = std::min(width, surface->w - x), copyHeight = std::min(height, surface->h - y);
    if (copyWidth <= 0 || copyHeight <= 0) return;
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    // A surface that needs locking has no usable pixel pointer until the lock succeeds.
    if (SDL_MUSTLOCK(surface) && !locked) return;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int row = 0; row < copyHeight; ++row)
        std::memcpy(pixels + static_cast<size_t>(y + row) * surface->pitch + static_cast<size_t>(x) * 3,
                    rows + static_cast<size_t>(row) * width * 3, static_cast<size_t>(copyWidth) * 3);
    if (locked) SDL_UnlockSurface(surface);
}

Uint32 MapColour(const SDL_Surface* surface, Uint32 rgb) {
    // 0xFF8000 is split into red 255, green 128 and blue 0.
    return SDL_MapRGB(surface->format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

void DrawOutline(SDL_Surface* surface, int x, int y, int width, int height, Uint32 colour) {
    if (!surface || width <= 0 || height <= 0) return;
    const auto x16 = static_cast<Sint16>(x), y16 = static_cast<Sint16>(y);
    const auto w16 = static_cast<Uint16>(width), h16 = static_cast<Uint16>(height);
    // The far edges lie inside the rectangle: x 10 with width 5 puts the right edge in column 14.
    SDL_Rect edges[4] = {{x16, y16, w16, 1},
                         {x16, static_cast<Sint16>(y + height - 1), w16, 1},
                         {x16, y16, 1, h16},
                         {static_cast<Sint16>(x + width - 1), y16, 1, h16}};
    for (SDL_Rect& edge : edges) SDL_FillRect(surface, &edge, MapColour(surface, colour));
}

void DrawAt(SDL_Surface* picture, SDL_Surface* target, int x, int y) {
    if (!picture || !target) return;
    // SDL uses only the position for the target and writes the clipped area back, so a local
    // rectangle is passed.
    SDL_Rect place{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(picture, nullptr, target, &place);
}
