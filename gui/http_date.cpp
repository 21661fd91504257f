/*
 * Reads a date by position, from the first comma to the blanks after it, and packs it into one
 * number. For "Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT" the day is 15, the month 11 and the
 * year 1994, which gives 19941115.
 */
#include "gui/http_date.h"

#include "kzcommon/value_utils.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Compares three characters, case included: "November" gives 11, "nov" gives 1.
int MonthOf(std::string_view text) {
    for (int n = 0; n < 12; ++n)
        if (text.substr(0, 3) == kMonths[n]) return n + 1;
    return 1;
}

// Where the next field begins: after the next blank from `from`; npos when there is none.
size_t AfterBlank(std::string_view text, size_t from) {
    size_t blank = text.find(' ', from);
    return blank == std::string_view::npos ? blank : blank + 1;
}

}  // namespace

int32_t ParseHttpDate(const char* headers) {
    long long year = 2009, month = 12, day = 1;
    if (headers) {
        const char* start = std::strstr(headers, "Last-Modified: ");
        if (!start) start = std::strstr(headers, "Content-Modified: ");
        if (!start) start = headers;
        const std::string_view text(start);
        const size_t comma = text.find(',');
        if (comma != std::string_view::npos) {
            const size_t dayAt = comma + 2;
            // The day may lie past the end when the text stops at the comma, and substr would
            // throw there. The later offsets are at most the text's length, which substr accepts.
            day = ParseLeadingInt(dayAt < text.size() ? text.substr(dayAt) : std::string_view());
            const size_t monthAt = AfterBlank(text, dayAt);
            if (monthAt != std::string_view::npos) {
                month = MonthOf(text.substr(monthAt));
                const size_t yearAt = AfterBlank(text, monthAt);
                if (yearAt != std::string_view::npos) {
                    year = ParseLeadingInt(text.substr(yearAt));
                    if (year < 100) year += 2000;
                }
            }
        }
    }
    // A server's absurd year must not overflow the number.
    const long long value = year * 10000 + month * 100 + day;
    // A year of 300000 would give over 3,000,000,000, so it is capped at 2147483647.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
