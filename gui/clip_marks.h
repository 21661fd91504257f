// The clip window's arithmetic, free of windows: its times, the in and out
// points and what "_ok" makes of them, the place of the clip's segment on its
// strip, and the player commands of the picture sliders.
#pragma once

#include <cstdint>
#include <string>

// Times in ms; an in point of 0 is the start, an out point of 0 the end.
struct ClipMarks {
    int32_t inMs = 0;
    int32_t outMs = 0;
};

// Minutes, seconds (two digits) and tenths: 125400 ms is "2:05:4".
std::string FormatClipTime(int32_t ms);

// The task's begin and end when either is set; otherwise the decoding start
// and length preferences, the length counted from the start. An out point of
// 0 then becomes the duration.
ClipMarks InitialClipMarks(int32_t begin, int32_t end, int32_t startPref, int32_t lengthPref, int32_t durationMs);
// The in point at the position; an out point before it becomes the duration.
void MarkClipIn(ClipMarks& marks, int32_t positionMs, int32_t durationMs);
// The out point at the position; an in point after it becomes the start.
void MarkClipOut(ClipMarks& marks, int32_t positionMs);
// The task's end for the out point: 0 (to the end) for an out point at or past
// a known duration, so that no older end is kept.
int32_t ClipEndForTask(int32_t outMs, int32_t durationMs);

// Where the clip's segment lies on a strip `stripWidth` pixels wide; false
// (nothing placed) without a duration.
struct SegmentPlace {
    int x = 0;
    int width = 0;
};
bool PlaceClipSegment(const ClipMarks& marks, int32_t durationMs, int stripWidth, SegmentPlace& place);

// The slave command that the slider sends at the position: brightness p,
// contrast 2p - 100, saturation (p - 100) / 2, hue p x 10 / 18 (truncated
// towards zero); "" for any other control.
std::string PictureSliderCommand(int control, int position);
