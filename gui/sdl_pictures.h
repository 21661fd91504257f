// Small SDL 1.2 surface helpers of the frame preview and its strip: 24-bit
// surfaces with the byte order of the frames, and packed rows copied into a
// surface whose rows may be padded. Memory only: no display is touched.
#pragma once

#include <SDL.h>

#include <cstdint>

// A software surface of 24 bits per pixel whose bytes are B, G, R (red
// 0xFF0000) or R, G, B (red 0xFF); null on failure.
SDL_Surface* CreateBgrSurface(int width, int height);
SDL_Surface* CreateRgbSurface(int width, int height);
// True when the surface holds 24-bit pixels with the bytes B, G, R.
bool IsBgrSurface(const SDL_Surface* surface);
// Copies width x height packed 3-byte pixels into the surface at (x, y),
// clipped to the surface, honouring its row pitch.
void CopyRowsInto(SDL_Surface* surface, int x, int y, const uint8_t* rows, int width, int height);
// The surface's pixel value of a colour given as 0xRRGGBB.
Uint32 MapColour(const SDL_Surface* surface, Uint32 rgb);
// A one-pixel outline on the border pixels of the rectangle.
void DrawOutline(SDL_Surface* surface, int x, int y, int width, int height, Uint32 colour);
// Blits the whole picture at (x, y); nothing for a null picture.
void DrawAt(SDL_Surface* picture, SDL_Surface* target, int x, int y);
