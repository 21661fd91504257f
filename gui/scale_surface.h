// Scales an SDL 1.2 surface to a new size: the drop box's picture and the
// image-sequence pictures use it.
#pragma once

#include <SDL.h>

// A new width x height surface (the caller frees it), or null for a null
// surface or a size of 0. 32-bit surfaces are scaled as they are, with
// interpolation when smooth is nonzero; 8-bit ones by nearest neighbour,
// keeping the palette and the colour key. Any other depth is first copied to
// 32 bits (red 0xFF, green 0xFF00, blue 0xFF0000, alpha 0xFF000000), from the
// source rectangle only when one is given.
SDL_Surface* ScaleSurface(SDL_Surface* surface, int width, int height, int smooth, const SDL_Rect* rectangle);
