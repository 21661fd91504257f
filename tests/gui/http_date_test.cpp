// The date of an HTTP reply, as the news check orders mirrors by it.
#include "gui/http_date.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(ParseHttpDate, HeaderTextsGiveTheirDayOrTheDefaultsOfWhatIsMissing) {
    struct Case {
        const char* headers;
        int32_t date;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nLast-Modified: Sat, 12 Dec 2009 10:00:00 GMT\r\n", 20091212},
        {"Last-Modified: Sat, 12 Dec 09 10:00:00 GMT", 20091212},
        {"Content-Modified: Mon, 03 Mar 2014 08:00:00 GMT\r\n", 20140303},
        // Last-Modified wins over an earlier date line and over Content-Modified.
        {"Date: Tue, 01 Jan 2030 00:00:00 GMT\r\nContent-Modified: Wed, 02 Feb 2011 00:00:00 GMT\r\n"
         "Last-Modified: Fri, 25 Jun 2010 00:00:00 GMT\r\n",
         20100625},
        // Without either header the text is read from its start.
        {"Date: Tue, 01 Jan 2030 00:00:00 GMT\r\n", 20300101},
        {"Last-Modified: Sat, 12 Dux 2009 10:00:00 GMT", 20090112},   // unknown month: 1
        {"Last-Modified: Sat, 12 dec 2009 10:00:00 GMT", 20090112},   // the names match exactly
        {"Last-Modified: Sat 12 Dec 2009", 20091201},                 // no comma: all defaults
        {"Last-Modified: Sat, 12", 20091212},                          // no blank: month and year stay
        {"Last-Modified: Sat, 12 Jul", 20090712},                      // no blank after the month
        {"", 20091201},
        {"Last-Modified: Sat, 12 Dec 99999999999", 2147483647},       // an absurd year does not overflow
    };
    for (const Case& c : cases) EXPECT_EQ(c.date, ParseHttpDate(c.headers)) << c.headers;
    EXPECT_EQ(20091201, ParseHttpDate(nullptr));
}

TEST(ParseHttpDate, TheLocaleDoesNotChangeTheResult) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no other locale";
    EXPECT_EQ(20091212, ParseHttpDate("Last-Modified: Sat, 12 Dec 2009 10:00:00 GMT"));
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
