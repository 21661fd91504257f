// libFuzzer target: arbitrary bytes read as the player's DVD identification
// output and as chapter texts and Video CD names, as the track dialog reads them.
#include "sources/disc_info_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int titles = ParseDvdTitleCount(text);
    if (titles > 99) std::abort();
    for (const std::string& chapter : ParseDvdChapters(text)) (void)ParseChapterTime(chapter);
    (void)ParseChapterTime(text);
    (void)VcdFileNumber(text);
    return 0;
}
