// A query value keeps every byte through percent-encoding.
#include "kzcommon/url_text.h"

#include <gtest/gtest.h>

namespace {

// Encoding works byte by byte: é is C3 A9 in UTF-8 and becomes %C3%A9. The percent sign itself
// becomes %25, and a blank becomes %20, not a plus.
TEST(UrlText, OnlyUnreservedBytesStayAsTheyAre) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"phone_pack-2.0~x", "phone_pack-2.0~x"},
        {"a&b=c", "a%26b%3Dc"},
        {"my pack#1+2%", "my%20pack%231%2B2%25"},
        {"../x/y?", "..%2Fx%2Fy%3F"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.encoded, PercentEncode(c.text)) << c.text;
}

}  // namespace
