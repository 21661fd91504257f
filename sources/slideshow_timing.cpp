/*
 * Turns slideshow durations in milliseconds into whole frame counts and a per-frame alpha step.
 * The preferences are read by a separate function, so the calculation depends only on its
 * arguments.
 */
#include "sources/slideshow_timing.h"

#include "core/prefs/pref_access.h"

namespace {

constexpr int32_t kFullAlpha = 255;

// Fractions are dropped, so 500 ms at 25 frames per second is 12 frames; a negative or too large
// result becomes 0.
int32_t FramesOf(int32_t milliseconds, double rate) {
    const double frames = milliseconds * rate / 1000.0;
    return frames > 0 && frames < INT32_MAX ? static_cast<int32_t>(frames) : 0;
}

}  // namespace

SlideshowTiming ComputeSlideshowTiming(const SlideshowSettings& settings, double rate, bool onePerPicture) {
    SlideshowTiming timing;
    if (onePerPicture) return timing;
    timing.framesPerPicture = FramesOf(settings.pictureMs, rate);
    if (timing.framesPerPicture == 0) timing.framesPerPicture = 1;
    if (timing.framesPerPicture == 1 || settings.transition == SlideCut) return timing;
    timing.transition = settings.transition;
    const int32_t length = FramesOf(settings.transitionMs, rate);
    timing.fadeStep = length > 0 ? kFullAlpha / length : kFullAlpha;
    if (timing.transition == SlideCrossFade) {
        // Half of the fade lies before the picture's end: 125 frames with a 25-frame fade give
        // 113.
        timing.fadeStart = timing.framesPerPicture - length / 2;
    } else {
        timing.blackFrames = FramesOf(settings.blackMs, rate);
        // The fade has to finish before the black gap: 125 frames less 12 black and 25 fading give
        // 88.
        timing.fadeStart = timing.framesPerPicture - timing.blackFrames - length;
    }
    return timing;
}

SlideshowSettings SlideshowSettingsFromPrefs() {
    SlideshowSettings settings;
    settings.pictureMs = GetPrefInt("videosrc.imagedec.duration");
    settings.transition = GetPrefInt("videosrc.imagedec.transition");
    settings.transitionMs = GetPrefInt("videosrc.imagedec.transitionDuration");
    settings.blackMs = GetPrefInt("videosrc.imagedec.blackFrameDuration");
    return settings;
}
