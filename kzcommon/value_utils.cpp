/*
 * Converts between numbers and text and between frame rates and fractions. Parsing and most
 * formatting rest on from_chars and to_chars, which ignore the locale, so the decimal point is the
 * same everywhere. The ParseLeading functions skip blanks and a plus sign, read as far as the
 * number goes and give the fallback when none is there; the ParseWhole functions also require that
 * only blanks or line ends follow.
 */
#include "kzcommon/value_utils.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    text = SkipBlanks(text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// from_chars takes no leading '+'.
std::string_view SkipPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

}  // namespace

float GetFPS(int numerator, int denominator) {
    if (denominator == 0) return 0.0f;
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

int GetFraction(double value, int& numerator, int& denominator) {
    // Written as a negation so that NaN is refused too.
    if (!(value > 0) || !std::isfinite(value)) return -1;
    double ntsc = value * 1.001;
    double whole = std::round(ntsc);
    // Recognises rates of the form n * 1000 / 1001: 29.97 * 1.001 is 29.99997, within 0.005 of 30,
    // which gives 30000/1001. The first condition keeps small whole rates out, as 1 * 1.001 also
    // lies that close to a whole number.
    if (std::fabs(value - std::round(value)) > 0.001 && std::fabs(ntsc - whole) < 0.005) {
        numerator = static_cast<int>(whole) * 1000;
        denominator = 1001;
        return 0;
    }
    AVRational q = av_d2q(value, 100000);
    numerator = q.num;
    denominator = q.den;
    return q.den ? 0 : -1;
}

uint64_t d2q(double value, int limit) {
    AVRational q = av_d2q(value, limit > 0 ? limit : 1);
    // Denominator in the upper half, numerator in the lower: 0.5 with limit 100 is 1/2, packed as
    // 0x0000000200000001.
    return (static_cast<uint64_t>(static_cast<uint32_t>(q.den)) << 32) | static_cast<uint32_t>(q.num);
}

uint32_t hex2int(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    uint32_t value = 0;
    // Reading stops at the first other character. Without digits, or with a number beyond 32 bits,
    // value stays 0.
    std::from_chars(text, text + std::strlen(text), value, 16);
    return value;
}

// Fields go to targets by position, and an empty number field gives 0: "4,,7" stores 4, 0 and 7
// and returns 3. Targets beyond the last field keep their old values.
int ParseIntTokens(const char* text, char separator, std::initializer_list<TokenTarget> targets) {
    if (!text) return 0;
    std::string_view rest(text);
    int stored = 0;
    for (const TokenTarget& target : targets) {
        size_t at = rest.find(separator);
        std::string_view field = rest.substr(0, at);
        if (target.number) *target.number = ParseLeadingInt(field, 0);
        else if (target.text) target.text->assign(field);
        ++stored;
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
    return stored;
}

int64_t GetTime() {
    timespec ts{};
    // The monotonic clock does not follow changes of the system time, so only differences between
    // two results mean anything.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

char* Int2TimeStr(int64_t seconds, char* buffer) {
    if (seconds < 0) seconds = 0;
    // The buffer must hold 24 bytes. 3725 gives "01:02:05"; hours are not wrapped at a day and may
    // take more than two digits.
    std::snprintf(buffer, 24, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}

int strncmp2(const char* text, const char* prefix) {
    if (!text || !prefix) return -1;
    // 0 means that text starts with prefix, as an empty prefix always does; 1 means it does not.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 0 : 1;
}

bool IsUnderWine() { return false; }

std::string FormatInt(long long value) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

namespace {

// Gives the fewest digits that read back as the same value. The type matters: 0.1f gives "0.1",
// but widened to double it would need "0.10000000149011612".
template <class Number>
std::string ShortestText(Number value) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string FormatDouble(double value) { return ShortestText(value); }

std::string FormatFloat(float value) { return ShortestText(value); }

std::string FormatFixed(double value, int decimals) {
    // The largest double has 309 digits before the point, so this leaves room for many decimals; a
    // result that does not fit becomes "0".
    char buffer[512];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buffer, r.ptr);
}

std::string FormatGeneral(double value, int significant) {
    char buffer[64];
    // Uses an exponent when the number outgrows the digits: 1234567 with 3 significant gives
    // "1.23e+06".
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant);
    if (r.ec != std::errc()) return "0";
    return std::string(buffer, r.ptr);
}

int ParseLeadingInt(std::string_view text, int fallback) {
    long long v = ParseLeadingInt64(text, fallback);
    // Out of int range the low 32 bits are kept, so "4294967295" gives -1.
    if (v > INT32_MAX || v < INT32_MIN) return static_cast<int>(static_cast<uint32_t>(v));
    return static_cast<int>(v);
}

long long ParseLeadingInt64(std::string_view text, long long fallback) {
    text = SkipPlus(SkipBlanks(text));
    long long value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // A second, unsigned reading takes values in the upper half of 64 bits with their bit pattern:
    // "18446744073709551615" gives -1. Larger numbers, and negative ones out of range, give the
    // fallback.
    if (r.ec == std::errc::result_out_of_range) {
        unsigned long long u = 0;
        r = std::from_chars(text.data(), text.data() + text.size(), u);
        return r.ec == std::errc() ? static_cast<long long>(u) : fallback;
    }
    return r.ec == std::errc() ? value : fallback;
}

long long ParseLeadingInt64Saturated(std::string_view text, long long fallback) {
    text = SkipPlus(SkipBlanks(text));
    long long value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Goes to the nearest limit instead of wrapping. front() can be read here because an
    // out-of-range result needs digits, so text is not empty.
    if (r.ec == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return r.ec == std::errc() ? value : fallback;
}

double ParseLeadingDouble(std::string_view text, double fallback) {
    text = SkipPlus(SkipBlanks(text));
    double value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // "2.5x" gives 2.5; a value no double can hold, such as "1e999", gives the fallback.
    return r.ec == std::errc() ? value : fallback;
}

bool ParseWholeInt(std::string_view text, long long& value) {
    text = SkipPlus(TrimBlanks(text));
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // For "12a" value already holds 12 when false is returned, so callers must go by the result.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

bool ParseWholeDouble(std::string_view text, double& value) {
    text = SkipPlus(TrimBlanks(text));
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}
