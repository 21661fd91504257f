// Pictures that more than one window shows on its buttons (XPM, 16 x 16).
#pragma once

// A red square: stops a run or a playback.
extern const char* const kStopXpm[];
