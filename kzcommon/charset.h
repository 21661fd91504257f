// CCharset: character-set conversion on iconv. A null name is the system code
// page, which is UTF-8 on this platform. Each Convert returns its own text, so
// one converter can serve several threads.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <mutex>
#include <string>

class CCharset {
public:
    CCharset() = default;
    ~CCharset();
    CCharset(const CCharset&) = delete;
    CCharset& operator=(const CCharset&) = delete;

    // 0 when the pair is supported.
    int Set(const char* to, const char* from);
    // length 0 converts up to the NUL. Without a pair set, or for an identity
    // pair, the text is returned unchanged. Unconvertible bytes become '?'.
    std::string Convert(const char* text, size_t length = 0);
    void Unset();

private:
    std::mutex mutex_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    bool identity_ = true;
};

// The system code page's name ("UTF-8" here).
const char* SystemCodePage();
// True when the two names denote the same encoding ("utf8" and "UTF-8" do).
bool SameEncoding(const char* a, const char* b);
std::string UTF8toANSI(const char* text);
// Converts between any two encodings in one call; false when iconv lacks the pair.
bool ConvertText(const char* to, const char* from, const char* text, size_t length, std::string& out);
