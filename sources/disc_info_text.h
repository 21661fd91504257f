// The texts of disc identification: the player's DVD title count and
// chapter line, chapter times, and the numbers of Video CD files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The number after "ID_DVD_TITLES=" (at most 99); -1 when the output has none.
int ParseDvdTitleCount(const std::string& identifyOutput);
// The chapter start times of the player's "CHAPTERS: " line (to its line end), as written.
std::vector<std::string> ParseDvdChapters(const std::string& identifyOutput);
// "hh:mm:ss" or "hh:mm:ss.mmm" in ms; -1 when it is not such a time.
int64_t ParseChapterTime(const std::string& text);
// The number of the Video CD file ("AVSEQ07.DAT" is 7); -1 without one.
int VcdFileNumber(const std::string& name);
