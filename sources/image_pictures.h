// The still pictures the image-sequence source shows: where a numbered
// picture of a series lies, the JPEG pictures inside an MPO file, and the
// decoding of any of them into one 24-bit surface with bytes R, G, B.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The path of picture number of a series: the "videosrc.imagedec.postfix"
// text with the number in place of its one integer conversion (%d, %i or %u,
// with an optional 0 or - flag and a width; %% is a percent sign), inserted
// before the last '.' of the task's path (at its end when the name has
// none). Empty when the postfix holds anything else or expands past 64
// characters: it comes from the preferences, so it is read, never used as a
// printf format.
std::string GetSequencePicturePath(const std::string& taskPath, int number);
// The same with the postfix given.
std::string SequencePicturePath(const std::string& taskPath, const std::string& postfix, int number);

// Picture index of an MPO file's contents: the bytes from the index-th start
// marker (FF D8 FF E1 at an even offset) to the next one, the last picture
// running to the end when there are two or more. None when there is no such
// picture; the reason is in why.
SurfacePtr FindMpoPictureStart(const unsigned char* buffer, size_t size, int index, std::string* why = nullptr);
// The whole file; false when it cannot be opened or read ("error loading
// file" goes to the standard error stream for a read that fails part way).
bool ReadPictureFileContents(const std::string& path, std::vector<unsigned char>& contents);
// Picture index of the MPO file at path, read whole.
SurfacePtr SplitMpoFile(const std::string& path, int index, std::string* why = nullptr);

// Decodes the picture file (or the bytes) and brings it to 24-bit RGB, so
// palette and alpha pictures are read like the others. None, with the
// decoder's reason in why, when it cannot be read.
SurfacePtr LoadPictureFile(const std::string& path, std::string* why = nullptr);
SurfacePtr LoadPictureBytes(const void* data, size_t size, std::string* why = nullptr);

// A new 24-bit surface with bytes R, G, B of that size (black), or none.
SurfacePtr NewRgbSurface(int width, int height);

// Copies a 24-bit surface's rows into a packed frame of width x 3 bytes per
// row (the surface's width and height must be at least the frame's).
void CopySurfaceToFrame(SDL_Surface* surface, unsigned char* frame, int width, int height);
void CopyFrameToSurface(const unsigned char* frame, SDL_Surface* surface, int width, int height);

// The picture (or its part, when given) zoomed with smoothing to exactly
// width x height, as a 24-bit RGB surface: the way out when no scaler can be
// made for the picture.
SurfacePtr ZoomPicture(SDL_Surface* picture, int width, int height, const SDL_Rect* part);
