/*
 * Checks the formatter against tables of expected strings: a conversion that fits the next
 * argument takes it, and one that does not, or finds none left, stays in the text.
 */
#include "core/host/one_arg_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneArgFormat, Table) {
    struct Case {
        const char* format;
        FormatArg arg;
        const char* expected;
    } cases[] = {
        {"%d files", 3LL, "3 files"},
        {"%5.1f%%", 12.34, " 12.3%"},
        {"[%s]", "abc", "[abc]"},
        {"%s", static_cast<const char*>(nullptr), "(null)"},
        {"%x/%X", 255LL, "ff/%X"},
        {"%ld and %lu", 7LL, "7 and %lu"},
        {"%s", 1LL, "%s"},
        {"%d", "text", "%d"},
        {"%n%d", 1LL, "%n1"},
        {"trailing %", 1LL, "trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FormatOneArg(c.format, c.arg)) << c.format;
    // The 2000 characters come back cut to 511.
    EXPECT_EQ(511u, FormatOneArg("%s", std::string(2000, 'x').c_str()).size());
}

TEST(OneArgFormat, SeveralArgumentsInOrderOnlyWhereTheTypesFit) {
    EXPECT_EQ("Velq 1.2.0 build 5306 (Jan 1)",
              FormatArgs("%s %d.%d.%d build %d (%s)", {"Velq", 1LL, 2LL, 0LL, 5306LL, "Jan 1"}));
    // %d does not fit "x" and leaves it for %s; the next %d takes 3.
    EXPECT_EQ("%d x 3 %s", FormatArgs("%d %s %d %s", {"x", 3LL}));
    EXPECT_EQ("100% of 2", FormatArgs("%d%% of %d", {100LL, 2LL}));
}

}  // namespace
