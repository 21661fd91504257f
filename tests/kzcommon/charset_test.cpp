/*
 * Checks CCharset's conversions against fixed byte strings, both from and to UTF-8, and its use
 * from several threads at once. Set takes the target code page first and the source second and
 * returns 0 on success; Convert then works with that pair. After a Set that fails, Convert hands
 * plain text back unchanged.
 */
#include "kzcommon/charset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LegacyCase {
    const char* codePage;
    std::string legacy;  // bytes in that code page
    std::string utf8;
};

TEST(Charset, LegacyCodePagesRoundTrip) {
    const LegacyCase cases[] = {
        {"CP1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"CP936", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    for (const LegacyCase& c : cases) {
        CCharset toUtf8, fromUtf8;
        ASSERT_EQ(0, toUtf8.Set("UTF-8", c.codePage)) << c.codePage;
        ASSERT_EQ(0, fromUtf8.Set(c.codePage, "UTF-8"));
        EXPECT_EQ(c.utf8, toUtf8.Convert(c.legacy.c_str())) << c.codePage;
        EXPECT_EQ(c.legacy, fromUtf8.Convert(c.utf8.c_str())) << c.codePage;
    }
}

TEST(Charset, SystemCodePageIsIdentityAndUnknownFails) {
    CCharset cs;
    EXPECT_EQ(0, cs.Set(nullptr, "utf8"));
    EXPECT_EQ("\xE6\x97\xA5", cs.Convert("\xE6\x97\xA5"));
    EXPECT_NE(0, cs.Set("UTF-8", "NO-SUCH-CHARSET"));
    EXPECT_EQ("abc", cs.Convert("abc"));
    EXPECT_EQ("", cs.Convert(nullptr));
}

TEST(Charset, UnconvertibleCharactersBecomeQuestionMarks) {
    CCharset cs;
    ASSERT_EQ(0, cs.Set("ISO-8859-1", "UTF-8"));
    // The three bytes form one character, so one question mark comes out. The literal is split
    // because "b" would otherwise be read as a further hex digit.
    EXPECT_EQ("a?b", cs.Convert("a\xE6\x97\xA5" "b"));
}

// Each call owns its result, so one converter serves many threads.
TEST(Charset, OneConverterServesManyThreads) {
    CCharset cs;
    ASSERT_EQ(0, cs.Set("UTF-8", "CP1252"));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread converts its own letter, so a result mixed up between threads would not
            // match.
            std::string in = std::string(1, static_cast<char>('a' + t)) + "\xE9";
            std::string want = std::string(1, static_cast<char>('a' + t)) + "\xC3\xA9";
            for (int i = 0; i < 2000; ++i)
                if (cs.Convert(in.c_str()) != want) ++wrong;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
