/*
 * Brings a surface to a requested size with SDL_rotozoom's zoomSurface. Depths of 32 and 8 bits go
 * in directly; others pass through a temporary 32-bit copy, which is freed before the result is
 * returned.
 */
#include "gui/scale_surface.h"

#include <SDL_rotozoom.h>

namespace {

// The part of the surface to scale, as a 32-bit copy of its own.
SDL_Surface* CopyTo32Bits(SDL_Surface* surface, const SDL_Rect* rectangle) {
    const int width = rectangle ? rectangle->w : surface->w, height = rectangle ? rectangle->h : surface->h;
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    if (!copy) return nullptr;
    // SDL_BlitSurface takes a non-const rectangle, so the caller's is copied into a local one.
    SDL_Rect source = rectangle ? *rectangle
                                : SDL_Rect{0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
    if (SDL_BlitSurface(surface, &source, copy, nullptr) != 0) {
        SDL_FreeSurface(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

SDL_Surface* ScaleSurface(SDL_Surface* surface, int width, int height, int smooth, const SDL_Rect* rectangle) {
    if (!surface || width <= 0 || height <= 0) return nullptr;
    const int depth = surface->format->BitsPerPixel;
    // For these two depths the rectangle plays no part and the whole surface is scaled.
    const bool asItIs = depth == 32 || depth == 8;
    SDL_Surface* copy = asItIs ? nullptr : CopyTo32Bits(surface, rectangle);
    SDL_Surface* working = asItIs ? surface : copy;
    if (!working) return nullptr;
    SDL_Surface* scaled = nullptr;
    // A failed lock leaves the result null but still reaches the release of the copy below.
    if (!SDL_MUSTLOCK(working) || SDL_LockSurface(working) == 0) {
        // The factors are relative to the surface actually scaled: 200 x 100 brought to 50 x 50
        // gives 0.25 and 0.5.
        const double zoomX = static_cast<double>(width) / working->w, zoomY = static_cast<double>(height) / working->h;
        // Smoothing averages neighbouring values, and an average of palette indexes would name an
        // unrelated colour.
        scaled = zoomSurface(working, zoomX, zoomY, depth == 8 ? SMOOTHING_OFF : smooth);
        if (SDL_MUSTLOCK(working)) SDL_UnlockSurface(working);
    }
    // Only the temporary copy is freed; the caller's surface stays the caller's.
    if (copy) SDL_FreeSurface(copy);
    if (!scaled) return nullptr;
    if (depth != 8) SDL_SetAlpha(scaled, SDL_SRCALPHA, 255);
    // Only a key the source has: a made-up key would make one of its colours transparent.
    else if (surface->flags & SDL_SRCCOLORKEY)
        SDL_SetColorKey(scaled, SDL_SRCCOLORKEY | SDL_RLEACCEL, surface->format->colorkey);
    return scaled;
}
