// Pieces of option text that several builders write the same way.
#pragma once

#include "sources/player_options.h"

#include <string>

// The value of MPlayer's crop=w:h:x:y, a width or height of 0 left out.
std::string CropValue(const CropRect& crop);
// The value of expand=w:h:x:y, every 0 left out with its colon kept.
std::string ExpandValue(const CropRect& expand);
// A decimal number, or nothing for 0.
std::string NumberOrEmpty(long long value);
// MPlayer's format name for a pipe layout. Its 32-bit names count the bytes
// of a native word, ours the bytes in memory: our RGB32 (B G R A in memory)
// is its bgr32.
const char* PlayerFormatName(int colorSpace);
