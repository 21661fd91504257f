/*
 * Checks helpers that turn decimal rates into fractions, pack a fraction into 64 bits, and parse
 * or format numbers and times. The inputs are fixed and mostly sit at edges such as zero, null,
 * trailing text or a missing field. One test switches the process locale to show that the number
 * helpers ignore it, and puts the old one back.
 */
#include "kzcommon/value_utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(ValueUtils, FractionsOfRates) {
    struct Case {
        double value;
        int num, den;
    } cases[] = {{25.0, 25, 1}, {29.97, 30000, 1001}, {23.976, 24000, 1001}, {59.94, 60000, 1001},
                 {12.5, 25, 2}, {1.7778, 16, 9}};
    // 29.97 must give 30000/1001 (about 29.97003), not the literal 2997/100, while 12.5 gives 25/2
    // in lowest terms.
    for (const Case& c : cases) {
        int num = 0, den = 0;
        ASSERT_EQ(0, GetFraction(c.value, num, den)) << c.value;
        // 1.7778 is a rounded 16/9, so any fraction within 0.0001 of it will do.
        if (c.value == 1.7778) {
            EXPECT_NEAR(c.value, double(num) / den, 1e-4);
        } else {
            EXPECT_EQ(c.num, num) << c.value;
            EXPECT_EQ(c.den, den) << c.value;
        }
    }
    // A failed conversion leaves the caller's values alone; the 7 would show a write.
    int num = 7, den = 7;
    EXPECT_NE(0, GetFraction(0.0, num, den));
    EXPECT_EQ(7, num);
    EXPECT_FLOAT_EQ(25.0f, GetFPS(25, 1));
    EXPECT_FLOAT_EQ(0.0f, GetFPS(25, 0));
}

TEST(ValueUtils, D2qPacksNumeratorLow) {
    uint64_t q = d2q(16.0 / 9.0, 9999);
    EXPECT_EQ(16, d2qNum(q));
    EXPECT_EQ(9, d2qDen(q));
    q = d2q(1.5, 2147483647);
    EXPECT_EQ(3, d2qNum(q));
    EXPECT_EQ(2, d2qDen(q));
}

TEST(ValueUtils, SmallParsers) {
    EXPECT_EQ(0x55u, hex2int("0x55"));
    EXPECT_EQ(0xFFFEu, hex2int("fffe"));
    // Leading blanks are skipped and reading stops at the first character that is not a hex digit,
    // here the z.
    EXPECT_EQ(0x1Au, hex2int(" 1Az"));
    EXPECT_EQ(0u, hex2int(nullptr));

    int a = -1, b = -1;
    std::string name;
    // The result counts the fields read, and the type of each target decides whether its field is
    // taken as a number or as text.
    EXPECT_EQ(3, ParseIntTokens("12,Some title,-7", ',', {&a, &name, &b}));
    EXPECT_EQ(12, a);
    EXPECT_EQ("Some title", name);
    EXPECT_EQ(-7, b);
    a = b = -1;
    // Two fields for three targets give 2; the unreadable "x" still counts as a field.
    EXPECT_EQ(2, ParseIntTokens("x,5", ',', {&a, &b, &name}));
    EXPECT_EQ(0, a) << "a field that is not a number reads 0";
    EXPECT_EQ(5, b);

    char buffer[24];
    EXPECT_STREQ("00:00:00", Int2TimeStr(0, buffer));
    EXPECT_STREQ("01:01:01", Int2TimeStr(3661, buffer));
    // Hours do not wrap into days and may take more than two digits: 360000 / 3600 = 100.
    EXPECT_STREQ("100:00:00", Int2TimeStr(360000, buffer));
    EXPECT_EQ(0, strncmp2("dvd://1", "dvd://"));
    EXPECT_NE(0, strncmp2("dv", "dvd://"));
    EXPECT_FALSE(IsUnderWine());
    int64_t t0 = GetTime();
    EXPECT_GE(GetTime(), t0);
}

TEST(ValueUtils, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    // German writes a decimal comma, so a helper that followed the locale would print "0,5" and
    // accept "3,5".
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "needs the de_DE.UTF-8 locale";
    EXPECT_EQ("0.5", FormatDouble(0.5));
    EXPECT_EQ("0.500000", FormatFixed(0.5, 6));
    EXPECT_EQ("1234.57", FormatGeneral(1234.5678));
    EXPECT_DOUBLE_EQ(2.25, ParseLeadingDouble("2.25x"));
    double d = 0;
    EXPECT_TRUE(ParseWholeDouble(" 3.5 ", d));
    EXPECT_DOUBLE_EQ(3.5, d);
    EXPECT_FALSE(ParseWholeDouble("3,5", d));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ValueUtils, LeadingAndWholeNumbers) {
    EXPECT_EQ(42, ParseLeadingInt("  +42abc"));
    EXPECT_EQ(-3, ParseLeadingInt("-3"));
    EXPECT_EQ(9, ParseLeadingInt("abc", 9));
    long long v = 0;
    // Blanks and line ends around a whole number are accepted, but other trailing text is not.
    EXPECT_TRUE(ParseWholeInt("17\r\n", v));
    EXPECT_EQ(17, v);
    EXPECT_FALSE(ParseWholeInt("17x", v));
    EXPECT_FALSE(ParseWholeInt("", v));
}

}  // namespace
