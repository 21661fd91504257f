/*
 * Loads still pictures through SDL_image and brings them all to one 24-bit RGB surface format,
 * from which they are zoomed or copied to and from tightly packed frames. SplitMpoFile reads a
 * whole file, finds the wanted picture's bytes and decodes them by the same route as a single
 * picture. Separate functions derive the file names of a numbered sequence. Loading failures
 * return a null surface and put the reason in the optional why string.
 */
#include "sources/image_pictures.h"

#include "core/prefs/pref_access.h"
#include "kzcommon/value_utils.h"

#include <SDL_image.h>
#include <SDL_rotozoom.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Limits the text after the number is written in, not the pattern itself.
constexpr size_t kMaxPostfixLength = 64;
constexpr unsigned char kMpoStart[4] = {0xFF, 0xD8, 0xFF, 0xE1};

// The postfix with the number written in; false for any text that is not
// literal characters around exactly one integer conversion.
bool ExpandPostfix(const std::string& postfix, int number, std::string& out) {
    // The pattern is interpreted here and never handed to printf, so a stray conversion makes it
    // fail instead of reading arguments that do not exist.
    bool converted = false;
    for (size_t i = 0; i < postfix.size(); ++i) {
        if (postfix[i] != '%') {
            out += postfix[i];
            continue;
        }
        if (++i >= postfix.size()) return false;
        if (postfix[i] == '%') {
            out += '%';
            continue;
        }
        if (converted) return false;
        char pad = ' ';
        bool left = false;
        for (; i < postfix.size() && (postfix[i] == '0' || postfix[i] == '-'); ++i) {
            if (postfix[i] == '0') pad = '0';
            else left = true;
        }
        size_t width = 0;
        for (int digits = 0; i < postfix.size() && postfix[i] >= '0' && postfix[i] <= '9'; ++i, ++digits) {
            // A third width digit is refused, which keeps the padding to 99 characters at most.
            if (digits == 2) return false;
            width = width * 10 + static_cast<size_t>(postfix[i] - '0');
        }
        if (i >= postfix.size() || (postfix[i] != 'd' && postfix[i] != 'i' && postfix[i] != 'u')) return false;
        std::string digitsText = FormatInt(postfix[i] == 'u' ? static_cast<unsigned>(number) : number);
        // The width is a minimum, so longer numbers are not cut. For 7 and width 3, "%03d" gives
        // "007" and "%-3d" gives 7 and two spaces; the minus flag wins over the zero.
        if (digitsText.size() < width) {
            const size_t fill = width - digitsText.size();
            if (left) digitsText.append(fill, ' ');
            else if (pad == '0' && digitsText[0] == '-') digitsText.insert(1, fill, '0');
            else digitsText.insert(0, fill, pad);
        }
        out += digitsText;
        converted = true;
    }
    // Without a conversion every number would lead to the same file, so such a pattern fails.
    return converted;
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Takes ownership of the decoded surface at once, so it is freed on each path out. A null surface
// means that the decoder failed, and its message becomes the reason.
SurfacePtr ToRgb24(SDL_Surface* decoded, std::string* why) {
    SurfacePtr owned(decoded);
    if (!owned) {
        SetWhy(why, IMG_GetError());
        return nullptr;
    }
    // This single pixel serves only to lend its pixel format to the conversion.
    SurfacePtr model = NewRgbSurface(1, 1);
    if (!model) {
        SetWhy(why, SDL_GetError());
        return nullptr;
    }
    SurfacePtr rgb(SDL_ConvertSurface(owned.get(), model->format, SDL_SWSURFACE));
    if (!rgb) SetWhy(why, SDL_GetError());
    return rgb;
}

}  // namespace

std::string SequencePicturePath(const std::string& taskPath, const std::string& postfix, int number) {
    std::string inserted;
    if (!ExpandPostfix(postfix, number, inserted) || inserted.size() > kMaxPostfixLength) return std::string();
    const size_t slash = taskPath.find_last_of('/');
    size_t dot = taskPath.find_last_of('.');
    // A dot before the last slash belongs to a directory, so the number then goes at the end of
    // the path. Otherwise "shot.png" with "_%03d" and 7 becomes "shot_007.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = taskPath.size();
    return taskPath.substr(0, dot) + inserted + taskPath.substr(dot);
}

std::string GetSequencePicturePath(const std::string& taskPath, int number) {
    return SequencePicturePath(taskPath, GetPrefString("videosrc.imagedec.postfix"), number);
}

SurfacePtr FindMpoPictureStart(const unsigned char* buffer, size_t size, int index, std::string* why) {
    // The size check also keeps the unsigned subtraction in the loop bound from wrapping around.
    if (!buffer || index < 0 || size < sizeof(kMpoStart)) {
        SetWhy(why, "no picture in the file");
        return nullptr;
    }
    // A picture ends where the next one starts, so it is loaded only once the following start is
    // met. With starts at 0, 5000 and 9000, index 1 loads the 4000 bytes from 5000, and index 2
    // runs from 9000 to the end of the buffer.
    int found = 0;
    size_t wantedStart = 0;
    for (size_t at = 0; at < size - sizeof(kMpoStart); at += 2) {
        if (std::memcmp(buffer + at, kMpoStart, sizeof(kMpoStart)) != 0) continue;
        if (found == index + 1) return LoadPictureBytes(buffer + wantedStart, at - wantedStart, why);
        if (found == index) wantedStart = at;
        ++found;
    }
    // A file with one picture has nothing to split.
    if (found >= 2 && index == found - 1) return LoadPictureBytes(buffer + wantedStart, size - wantedStart, why);
    SetWhy(why, "the file holds no picture " + FormatInt(index));
    return nullptr;
}

// Appends to contents without clearing it, so the caller passes an empty vector. After a failed
// read it may hold part of the file.
bool ReadPictureFileContents(const std::string& path, std::vector<unsigned char>& contents) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    unsigned char block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), file)) > 0) contents.insert(contents.end(), block, block + got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) std::fputs("error loading file\n", stderr);
    return !failed;
}

SurfacePtr SplitMpoFile(const std::string& path, int index, std::string* why) {
    std::vector<unsigned char> contents;
    if (!ReadPictureFileContents(path, contents)) {
        SetWhy(why, "the file cannot be read");
        return nullptr;
    }
    return FindMpoPictureStart(contents.data(), contents.size(), index, why);
}

SurfacePtr LoadPictureFile(const std::string& path, std::string* why) { return ToRgb24(IMG_Load(path.c_str()), why); }

SurfacePtr LoadPictureBytes(const void* data, size_t size, std::string* why) {
    // The stream reads the caller's bytes in place, so they must stay alive until decoding has
    // finished, which is before this function returns.
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream) {
        SetWhy(why, SDL_GetError());
        return nullptr;
    }
    // The 1 makes SDL_image close the stream, whether or not it can decode the picture.
    return ToRgb24(IMG_Load_RW(stream, 1), why);
}

SurfacePtr NewRgbSurface(int width, int height) {
    // On a little-endian machine these masks put the bytes in memory in the order red, green,
    // blue, with no alpha.
    return SurfacePtr(SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
}

SurfacePtr ZoomPicture(SDL_Surface* picture, int width, int height, const SDL_Rect* part) {
    if (!picture || width <= 0 || height <= 0) return nullptr;
    SurfacePtr source;
    // A part without a positive width and height is ignored and the whole picture is zoomed. A
    // valid part is first copied to a surface of its own, because zoomSurface takes whole surfaces
    // only.
    if (part && part->w > 0 && part->h > 0) {
        source = NewRgbSurface(part->w, part->h);
        SDL_Rect from = *part;
        if (!source || SDL_BlitSurface(picture, &from, source.get(), nullptr) != 0) return nullptr;
    }
    SDL_Surface* from = source ? source.get() : picture;
    // The factors are target size over source size, so 640 to 320 is 0.5. The cast to double
    // prevents an integer division that would give 0.
    SurfacePtr zoomed(zoomSurface(from, static_cast<double>(width) / from->w, static_cast<double>(height) / from->h,
                                  SMOOTHING_ON));
    if (!zoomed) return nullptr;
    // The zoom may miss the size by a pixel; the frame is cut or padded with black to it exactly.
    SurfacePtr rgb = NewRgbSurface(width, height);
    if (!rgb || SDL_BlitSurface(zoomed.get(), nullptr, rgb.get(), nullptr) != 0) return nullptr;
    return rgb;
}

// Copies row by row because surface rows lie pitch bytes apart and may be padded, while frame rows
// are packed: at width 5 a frame row takes 15 bytes. The surface must be 24-bit and at least width
// by height, as nothing here checks it.
void CopySurfaceToFrame(SDL_Surface* surface, unsigned char* frame, int width, int height) {
    SDL_LockSurface(surface);
    const auto* pixels = static_cast<const unsigned char*>(surface->pixels);
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) std::memcpy(frame + y * row, pixels + static_cast<size_t>(y) * surface->pitch, row);
    SDL_UnlockSurface(surface);
}

// The reverse copy, under the same conditions. Surface pixels beyond width and height keep their
// old content.
void CopyFrameToSurface(const unsigned char* frame, SDL_Surface* surface, int width, int height) {
    SDL_LockSurface(surface);
    auto* pixels = static_cast<unsigned char*>(surface->pixels);
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) std::memcpy(pixels + static_cast<size_t>(y) * surface->pitch, frame + y * row, row);
    SDL_UnlockSurface(surface);
}
