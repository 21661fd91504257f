// The Xvid encoder's settings as xvidcore takes them: the profile table, the
// VOP and motion presets, and the flags and figures the encoder's records get
// from the preferences and the job's picture.
#pragma once

#include "encoders/xvid_library.h"

#include <string>

struct XvidProfile {
    const char* name;
    int code;  // profile and level written to the create record
    int vbvSize;  // bits
    int maxBitrate;
    int peakBitrate;
    int maxBFrames;  // -1: no limit
    int flags;       // XvidProfileAllowsBFrames, XvidProfileDivX
};

enum XvidProfileFlags : int {
    XvidProfileAllowsBFrames = 0x2,
    XvidProfileDivX = 0x80,
};

// The row of a "videoenc.xvid.profile" item; an item outside the table takes the nearest row.
const XvidProfile& XvidProfileRow(int item);
// The VOP flags of a "videoenc.xvid.vop" item and the motion flags of a
// "videoenc.xvid.meQuality" item, the nearest preset outside the range.
int XvidVopPreset(int item);
int XvidMotionPreset(int item);

// The fixed quantiser of quality mode: the fraction nearest to
// (100 - quality) x 30 / 100 + 1 with a denominator of at most 128.
struct XvidFraction {
    int increment;
    int base;
};
XvidFraction XvidQualityQuantiser(int quality);
// "videoenc.xvid.keyint" when above 0, else ten seconds of frames.
int XvidMaxKeyInterval(int keyint, int fpsNum, int fpsDen);
// "videoenc.xvid.threads", or the processors capped at 4 for 0; divided among the queue's workers when asked.
int XvidThreads(int processors, int workers);

// Maximum B-frames, their quantiser ratio and offset, and the global flags of
// the create record, by the profile and the picture's field order.
void SetXvidGopFields(XvidCreate& create, const XvidProfile& profile, int fieldOrder);
// The frame record's flags from the preferences.
int XvidVolFlags(int fieldOrder);
int XvidVopFlags();
int XvidMotionFlags(int vopFlags, bool lastPass);

// The input colour space and first-plane stride for a picture's ColorSpace
// code; both 0 for a colour space xvidcore does not take.
struct XvidInputLayout {
    int colorSpace;
    int stride;
};
XvidInputLayout XvidInputFor(int colorSpace, int width);

// The library's build text (or its version number), then the processor features it reports.
std::string XvidVersionText(const XvidGlobalInfoRecord& info);
