/*
 * Keeps a clip's in and out points consistent and converts them to text, pixels and player
 * commands. InitialClipMarks sets them, the Mark functions move them, and ClipEndForTask turns an
 * end at or past the duration back into 0, which stands for the end.
 */
#include "gui/clip_marks.h"

#include "kzcommon/value_utils.h"

namespace {

constexpr int kBrightnessBar = 1088, kContrastBar = 1089, kSaturationBar = 1092, kHueBar = 1094;

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + FormatInt(value); }

}  // namespace

std::string FormatClipTime(int32_t ms) {
    return FormatInt(ms / 60000) + ":" + TwoDigits(ms % 60000 / 1000) + ":" + FormatInt(ms % 1000 / 100);
}

ClipMarks InitialClipMarks(int32_t begin, int32_t end, int32_t startPref, int32_t lengthPref, int32_t durationMs) {
    ClipMarks marks;
    if (begin != 0 || end != 0) {
        marks = {begin, end};
    } else {
        marks.inMs = startPref;
        // A start of 5000 and a length of 10000 give 15000; a length of 0 stays 0, so that the
        // next step makes it the duration.
        marks.outMs = lengthPref > 0 ? lengthPref + startPref : lengthPref;
    }
    if (marks.outMs == 0) marks.outMs = durationMs;
    return marks;
}

void MarkClipIn(ClipMarks& marks, int32_t positionMs, int32_t durationMs) {
    marks.inMs = positionMs;
    if (marks.outMs < marks.inMs) marks.outMs = durationMs;
}

void MarkClipOut(ClipMarks& marks, int32_t positionMs) {
    marks.outMs = positionMs;
    if (marks.outMs < marks.inMs) marks.inMs = 0;
}

int32_t ClipEndForTask(int32_t outMs, int32_t durationMs) { return durationMs > 0 && outMs >= durationMs ? 0 : outMs; }

bool PlaceClipSegment(const ClipMarks& marks, int32_t durationMs, int stripWidth, SegmentPlace& place) {
    if (durationMs <= 0) return false;
    const int64_t out = marks.outMs != 0 ? marks.outMs : durationMs;
    // Multiplying in 64 bits avoids overflow: 3600000 ms times 800 pixels is already 2880000000.
    place.x = static_cast<int>(int64_t{marks.inMs} * stripWidth / durationMs);
    // The extra pixel keeps a clip with equal points visible.
    place.width = static_cast<int>((out - marks.inMs) * stripWidth / durationMs + 1);
    return true;
}

std::string PictureSliderCommand(int control, int position) {
    switch (control) {
        case kBrightnessBar: return "set_property brightness " + FormatInt(position);
        case kContrastBar: return "set_property contrast " + FormatInt(2 * position - 100);
        case kSaturationBar: return "set_property saturation " + FormatInt((position - 100) / 2);
        case kHueBar: return "set_property hue " + FormatInt(position * 10 / 18);
        default: return "";
    }
}
