// The level boxes of the H.264 encoder pages and the Intel page: the item
// lists and the numbers the level preferences hold (ten times the H.264
// level, 31 for 3.1; MPEG-2 level codes), 0 meaning automatic.
#pragma once

#include <string>

constexpr const char* kH264LevelItems = "Auto|1.0|1.1|1.2|1.3|2.0|2.1|2.2|3.0|3.1|3.2|4.0|4.1|4.2|5.0|5.1";
// The Intel page's lists after its "auto" item.
constexpr const char* kIntelH264LevelItems = "1.0|1.1|1.2|1.3|2.0|2.1|2.2|3.0|3.1|3.2|4.0|4.1|4.2|5.0|5.1";
constexpr const char* kIntelMpeg2LevelItems = "Low|Main|High|High 1440";
constexpr const char* kIntelVc1LevelItems = "0 (Low)|1|2 (Medium)|3|4 (High)";

// The item text that shows a non-zero level: "3.1" for 31.
std::string H264LevelText(int level);
// The level an item text stands for: the text read as a decimal number, times
// ten and rounded ("4.1" is 41); 0 for a text that is not a number.
int H264LevelOfText(const std::string& text);

// MPEG-2: the code the Intel list's item stores (0 auto, then Low 10, Main 8,
// High 4, High 1440 6), and the item that shows a code; -1 for neither.
int IntelMpeg2LevelCode(int item);
int IntelMpeg2LevelItem(int code);
