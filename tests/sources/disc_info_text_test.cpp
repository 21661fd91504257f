// The player's DVD identification texts and the Video CD file numbers.
#include "sources/disc_info_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DiscInfoText, TitleCountsChapterLinesTimesAndVcdNumbers) {
    EXPECT_EQ(2, ParseDvdTitleCount("ID_DVD_DISCID=1\nID_DVD_TITLES=2\n"));
    // A count too large for an int is held to 99 instead of wrapping or failing.
    EXPECT_EQ(99, ParseDvdTitleCount("ID_DVD_TITLES=4000000000"));
    EXPECT_EQ(-1, ParseDvdTitleCount("no disc"));
    // The comma that ends the list adds no empty entry, and the ID_CHAPTERS line is not taken for
    // the list.
    EXPECT_EQ((std::vector<std::string>{"00:00:00.000", "00:05:12"}),
              ParseDvdChapters("ID_X=1\nCHAPTERS: 00:00:00.000,00:05:12,\nID_CHAPTERS=2\n"));
    EXPECT_TRUE(ParseDvdChapters("no chapters").empty());
    EXPECT_EQ(312000, ParseChapterTime("00:05:12"));
    EXPECT_EQ(1800, ParseChapterTime("00:00:01.800"));
    // The fraction is decimal, so .45 is 450 ms: 3723 s and 450 ms.
    EXPECT_EQ(3723450, ParseChapterTime("01:02:03.45"));
    // Failure is -1 because 0 is a valid chapter time.
    for (const char* bad : {"", "1:2", "00:00:01.x", "aa:bb:cc", "00:00:01:00"}) EXPECT_EQ(-1, ParseChapterTime(bad)) << bad;
    EXPECT_EQ(7, VcdFileNumber("AVSEQ07.DAT"));
    EXPECT_EQ(11, VcdFileNumber("avseq11.dat"));
    EXPECT_EQ(-1, VcdFileNumber("MUSIC.DAT"));
}

}  // namespace
