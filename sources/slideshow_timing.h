// How long each picture of a slideshow stays and how it fades, in frames.
#pragma once

#include <cstdint>

enum SlideTransition : int32_t {
    SlideCut = 0,
    SlideFadeThroughBlack = 1,  // and any other value but the two here
    SlideCrossFade = 2,
};

struct SlideshowTiming {
    int32_t framesPerPicture = 1;
    int32_t transition = SlideCut;
    int32_t fadeStep = 0;     // alpha added per fading frame
    int32_t fadeStart = 0;    // frame number (from 1) at which the closing fade begins; 0 none
    int32_t blackFrames = 0;  // the black gap at the end of each picture
};

struct SlideshowSettings {
    int32_t pictureMs = 0;     // "videosrc.imagedec.duration"
    int32_t transition = 0;    // "videosrc.imagedec.transition"
    int32_t transitionMs = 0;  // "videosrc.imagedec.transitionDuration"
    int32_t blackMs = 0;       // "videosrc.imagedec.blackFrameDuration"
};

// The timing at rate frames per second; onePerPicture (the job writes each
// picture as a still) gives one frame per picture and no fades. A transition
// shorter than a frame is a cut at full strength.
SlideshowTiming ComputeSlideshowTiming(const SlideshowSettings& settings, double rate, bool onePerPicture);
// The settings from the preferences.
SlideshowSettings SlideshowSettingsFromPrefs();
