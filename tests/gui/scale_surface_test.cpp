/*
 * Checks ScaleSurface on surfaces drawn in memory and read back pixel by pixel. A 24-bit picture
 * must come back as an opaque 32-bit surface taken only from the given rectangle, and an 8-bit
 * picture must stay 8-bit with its palette and colour key. Zero sizes and null pictures must give
 * null. The caller frees both the source and each result.
 */
#include "gui/scale_surface.h"

#include "gui/sdl_pictures.h"

#include <gtest/gtest.h>

namespace {

// The pitch is the length of a row in bytes and may exceed width times 4, so the row is found in
// bytes before the cast.
Uint32 PixelOf32(const SDL_Surface* surface, int x, int y) {
    return *reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4);
}

void Fill(SDL_Surface* surface, int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Rect area{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, r, g, b));
}

TEST(ScaleSurface, A24BitSurfaceBecomes32BitsMadeOfTheRectangleOnly) {
    SDL_Surface* picture = CreateBgrSurface(40, 20);
    ASSERT_NE(nullptr, picture);
    Fill(picture, 0, 0, 20, 20, 255, 0, 0);
    Fill(picture, 20, 0, 20, 20, 0, 0, 255);
    // Covers just the blue half, so a red trace in the result would mean that pixels from outside
    // the rectangle were mixed in, which smoothing could do at the edge x = 0.
    SDL_Rect right{20, 0, 20, 20};
    for (int smooth : {0, 1}) {
        SDL_Surface* scaled = ScaleSurface(picture, 10, 8, smooth, &right);
        ASSERT_NE(nullptr, scaled);
        EXPECT_EQ(10, scaled->w);
        EXPECT_EQ(8, scaled->h);
        EXPECT_EQ(32, scaled->format->BitsPerPixel);
        EXPECT_EQ(0xFFu, scaled->format->Rmask);
        // Red is the lowest byte here (Rmask 0xFF), so 0xFFFF0000 reads as alpha 255, blue 255,
        // green 0, red 0.
        for (int x : {0, 5, 9}) EXPECT_EQ(0xFFFF0000u, PixelOf32(scaled, x, 4)) << "blue only, x " << x;
        EXPECT_EQ(255, scaled->format->alpha);
        EXPECT_TRUE(scaled->flags & SDL_SRCALPHA);
        SDL_FreeSurface(scaled);
    }
    SDL_Surface* whole = ScaleSurface(picture, 4, 2, 0, nullptr);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(0xFF0000FFu, PixelOf32(whole, 0, 1)) << "without a rectangle, the whole picture";
    EXPECT_EQ(0xFFFF0000u, PixelOf32(whole, 3, 1));
    SDL_FreeSurface(whole);
    EXPECT_EQ(nullptr, ScaleSurface(picture, 0, 8, 0, nullptr));
    EXPECT_EQ(nullptr, ScaleSurface(nullptr, 8, 8, 0, nullptr));
    SDL_FreeSurface(picture);
}

TEST(ScaleSurface, An8BitSurfaceKeepsItsPaletteAndColourKey) {
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 8, 0, 0, 0, 0);
    ASSERT_NE(nullptr, picture);
    SDL_Color colours[3] = {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 255, 0, 0}};
    SDL_SetColors(picture, colours, 0, 3);
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, 2);
    SDL_FillRect(picture, nullptr, 1);
    SDL_Surface* scaled = ScaleSurface(picture, 16, 4, 1, nullptr);
    ASSERT_NE(nullptr, scaled);
    EXPECT_EQ(8, scaled->format->BitsPerPixel);
    EXPECT_EQ(16, scaled->w);
    EXPECT_EQ(4, scaled->h);
    ASSERT_NE(nullptr, scaled->format->palette);
    ASSERT_GE(scaled->format->palette->ncolors, 3);
    EXPECT_EQ(200, scaled->format->palette->colors[1].r);
    EXPECT_EQ(255, scaled->format->palette->colors[2].g);
    EXPECT_TRUE(scaled->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(2u, scaled->format->colorkey);
    // Pixels are one byte wide, so pitch + 7 is column 7 of row 1. It must still hold index 1
    // although smoothing was asked for, since a blend of indices would name unrelated colours.
    EXPECT_EQ(1, static_cast<const uint8_t*>(scaled->pixels)[scaled->pitch + 7]);
    SDL_FreeSurface(scaled);
    SDL_FreeSurface(picture);
}

}  // namespace
