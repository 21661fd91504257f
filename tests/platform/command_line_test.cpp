#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(CommandLineToArgv, WindowsQuotingRules) {
    struct Case {
        const char* line;
        Args args;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b", {"a", "b"}},
        {"  a \t  b  ", {"a", "b"}},
        {R"("C:\My Tools\ffmpeg.exe" -i "my file.avi" -)", {R"(C:\My Tools\ffmpeg.exe)", "-i", "my file.avi", "-"}},
        {R"(a"b c"d e)", {"ab cd", "e"}},               // quotes group inside a word
        {R"("" x "")", {"", "x", ""}},                  // empty arguments survive
        {R"("unterminated text)", {"unterminated text"}},
        {R"(a\b c\\d)", {R"(a\b)", R"(c\\d)"}},        // backslashes not before a quote are literal
        {R"(\"a)", {R"("a)"}},                          // 1 backslash + quote: a literal quote
        {R"(\\"a b")", {R"(\a b)"}},                    // 2: one backslash, the quote toggles
        {R"(\\\"a)", {R"(\"a)"}},                       // 3: one backslash and a literal quote
        {R"("C:\dir\\" next)", {R"(C:\dir\)", "next"}}, // a folder with its trailing backslash
        {R"(-vf "scale=1:2,crop=\"x\"")", {"-vf", R"(scale=1:2,crop="x")"}},
        {"\"Müller – 東京.mkv\" ü", {"Müller – 東京.mkv", "ü"}},
        {"a\nb", {"a\nb"}},                             // only space and tab separate
    };
    for (const Case& c : cases) EXPECT_EQ(c.args, CommandLineToArgv(c.line)) << c.line;
}

TEST(QuoteArgument, EveryTextComesBackExactly) {
    const Args texts = {
        "plain", "", " ", "two words", "tab\there", "\"", "\"\"", "say \"hi\"", R"(a\b)", R"(trailing\)",
        R"(trailing\\)", R"(with space\)", R"(\"already\")", R"(\\server\share\x.avi)", "pipe:5",
        "Müller – 東京 ✓.mkv", "100%", "a&b|c;d$e`f'g", "-metadata title=\"A \\\" B\"",
    };
    std::string line;
    for (const std::string& t : texts) line += (line.empty() ? "" : " ") + QuoteArgument(t);
    EXPECT_EQ(texts, CommandLineToArgv(line)) << line;
    // Texts that need no quoting are left as they are.
    EXPECT_EQ("pipe:5", QuoteArgument("pipe:5"));
    EXPECT_EQ(R"(C:\x\y)", QuoteArgument(R"(C:\x\y)"));
    EXPECT_EQ(R"("a b\\")", QuoteArgument(R"(a b\)"));
}

// Between quotes written by someone else, with or without more text before the closing quote.
TEST(EscapeInsideQuotes, ValueReadsBackWithinItsQuotes) {
    const Args texts = {"plain", "", "say \"hi\"", R"(a\b)", R"(trailing\)", R"(\"q\")", "two words"};
    for (const std::string& t : texts) {
        EXPECT_EQ(Args{"--x=" + t}, CommandLineToArgv("--x=\"" + EscapeInsideQuotes(t) + "\"")) << t;
        EXPECT_EQ(Args{t + ".cue"}, CommandLineToArgv("\"" + EscapeInsideQuotes(t, false) + ".cue\"")) << t;
    }
}

}  // namespace
