// The image-sequence source's arithmetic: where a numbered picture lies
// (the postfix is never a printf format) and how long each picture of a
// slideshow stays and fades.
#include "sources/image_pictures.h"
#include "sources/slideshow_timing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SequencePicturePath, PostfixGoesBeforeTheExtension) {
    const struct {
        const char* path;
        const char* postfix;
        int number;
        const char* expected;
    } cases[] = {
        {"photo.jpg", "_%d", 2, "photo_2.jpg"},
        {"/a/b/photo.jpg", "%03d", 7, "/a/b/photo007.jpg"},
        {"/a/b/photo.jpg", "-%-3d|", 7, "/a/b/photo-7  |.jpg"},
        {"/a/b/photo.jpg", "%%%i", 12, "/a/b/photo%12.jpg"},
        {"/a/b.c/photo", "_%u", 3, "/a/b.c/photo_3"},  // the last '.' is in a folder's name
        {"x.tar.png", "(%d)", 1, "x.tar(1).png"},
        // Anything but one integer conversion names no picture.
        {"photo.jpg", "_%s", 2, ""},
        {"photo.jpg", "%n", 2, ""},
        {"photo.jpg", "%d%d", 2, ""},
        {"photo.jpg", "_x", 2, ""},
        {"photo.jpg", "_%", 2, ""},
        {"photo.jpg", "%123d", 2, ""},
        {"photo.jpg", "%60d_______", 2, ""},  // longer than 64 characters once written
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SequencePicturePath(c.path, c.postfix, c.number)) << c.postfix << " " << c.path;
}

TEST(SlideshowTiming, FramesAndFadesFromTheSettings) {
    const struct {
        const char* name;
        SlideshowSettings settings;
        double rate;
        bool onePerPicture;
        SlideshowTiming expected;
    } cases[] = {
        // 5 s at 25 fps; a 1 s fade (25 frames, step 10) and 0.5 s of black (12 frames): the fade out begins at 88.
        {"fade through black", {5000, 1, 1000, 500}, 25.0, false, {125, 1, 10, 88, 12}},
        {"cross-fade", {5000, 2, 1000, 500}, 25.0, false, {125, 2, 10, 113, 0}},
        {"another type fades through black", {5000, 7, 1000, 0}, 25.0, false, {125, 7, 10, 100, 0}},
        {"no transition", {5000, 0, 1000, 500}, 25.0, false, {125, 0, 0, 0, 0}},
        {"stills for the image-sequence encoder", {5000, 2, 1000, 500}, 25.0, true, {1, 0, 0, 0, 0}},
        {"shorter than a frame", {10, 1, 1000, 500}, 25.0, false, {1, 0, 0, 0, 0}},
        // A transition shorter than a frame is a cut, not a division by zero.
        {"instant transition", {1000, 1, 0, 0}, 25.0, false, {25, 1, 255, 25, 0}},
        {"NTSC rate", {1000, 0, 0, 0}, 30000.0 / 1001, false, {29, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SlideshowTiming t = ComputeSlideshowTiming(c.settings, c.rate, c.onePerPicture);
        EXPECT_EQ(c.expected.framesPerPicture, t.framesPerPicture);
        EXPECT_EQ(c.expected.transition, t.transition);
        EXPECT_EQ(c.expected.fadeStep, t.fadeStep);
        EXPECT_EQ(c.expected.fadeStart, t.fadeStart);
        EXPECT_EQ(c.expected.blackFrames, t.blackFrames);
    }
}

TEST(MpoPictures, ShortOrEmptyBuffersHoldNone) {
    const unsigned char start[] = {0xFF, 0xD8, 0xFF, 0xE1};
    EXPECT_EQ(nullptr, FindMpoPictureStart(start, 3, 0));
    EXPECT_EQ(nullptr, FindMpoPictureStart(start, 0, 0));
    EXPECT_EQ(nullptr, FindMpoPictureStart(nullptr, 0, 0));
    // One start only: a single picture is no MPO.
    EXPECT_EQ(nullptr, FindMpoPictureStart(start, sizeof start, 0));
}

}  // namespace
