// Value helpers: frame rates and fractions, numbers written and read without
// regard to the process locale, times, tokens and prefixes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Frames per second of a rate fraction; 0 when the denominator is 0.
float GetFPS(int numerator, int denominator);
// The fraction of a decimal value (NTSC rates such as 29.97 become n*1000/1001); 0 on success.
int GetFraction(double value, int& numerator, int& denominator);
// The nearest fraction with terms up to limit: numerator in the low, denominator in the high 32 bits.
uint64_t d2q(double value, int limit);
inline int32_t d2qNum(uint64_t q) { return static_cast<int32_t>(q & 0xFFFFFFFFu); }
inline int32_t d2qDen(uint64_t q) { return static_cast<int32_t>(q >> 32); }
// Hexadecimal digits, with an optional "0x"; reading stops at the first other character.
uint32_t hex2int(const char* text);

// Where ParseIntTokens stores one field: a number or a text, by the target's kind.
struct TokenTarget {
    TokenTarget(int* number) : number(number) {}
    TokenTarget(std::string* text) : text(text) {}
    int* number = nullptr;
    std::string* text = nullptr;
};
// Splits text at the separator and stores the fields in order; a number field
// that does not start with a number gets 0. Returns the count of fields stored.
int ParseIntTokens(const char* text, char separator, std::initializer_list<TokenTarget> targets);

// Milliseconds of a monotonic clock.
int64_t GetTime();
// "hh:mm:ss" of a count of seconds into buffer (at least 24 bytes); returns buffer.
char* Int2TimeStr(int64_t seconds, char* buffer);
// 0 when text starts with prefix.
int strncmp2(const char* text, const char* prefix);
bool IsUnderWine();

// Locale-independent number texts.
std::string FormatInt(long long value);
// Shortest text that reads back as the same value.
std::string FormatDouble(double value);
std::string FormatFloat(float value);
// printf-style "%.*f" and "%g" without the locale.
std::string FormatFixed(double value, int decimals);
std::string FormatGeneral(double value, int significant = 6);
// The number at the start of text (leading blanks skipped); fallback when there is none.
int ParseLeadingInt(std::string_view text, int fallback = 0);
long long ParseLeadingInt64(std::string_view text, long long fallback = 0);
double ParseLeadingDouble(std::string_view text, double fallback = 0.0);
// As ParseLeadingInt64, but a number beyond the range of long long gives the
// nearer bound instead of wrapping.
long long ParseLeadingInt64Saturated(std::string_view text, long long fallback = 0);
// True when the whole text (blanks around it allowed) is one number.
bool ParseWholeInt(std::string_view text, long long& value);
bool ParseWholeDouble(std::string_view text, double& value);
