/*
 * Converts text between encodings with iconv, either through a CCharset that keeps one descriptor
 * open between calls or in a single call to ConvertText. Both first compare the normalised names
 * and skip iconv when the encodings agree; otherwise they share one loop that writes '?' for bytes
 * it cannot convert. A CCharset guards its descriptor and identity flag with its mutex, because
 * the descriptor carries state while a text is being converted.
 */
#include "kzcommon/charset.h"

#include "kzcommon/diagnostics.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Only letters and digits count, in upper case, so "utf-8", "UTF8" and "utf_8" all become UTF8.
// Null stands for the system code page, but an empty name stays empty.
std::string NormalName(const char* name) {
    std::string out;
    for (const char* p = name ? name : SystemCodePage(); *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return out;
}

// Characters the target lacks are transliterated or become '?'.
iconv_t OpenConverter(const char* to, const char* from) {
    std::string target = std::string(to) + "//TRANSLIT";
    return iconv_open(target.c_str(), from);
}

bool Run(iconv_t cd, const char* text, size_t length, std::string& out) {
    out.clear();
    // Returns the descriptor to its initial shift state; a CCharset reuses it, and the previous
    // text may have ended in another state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    char buffer[4096];
    while (true) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, inLeft ? &in : nullptr, inLeft ? &inLeft : nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                dst = buffer;
                dstLeft = sizeof buffer;
                iconv(cd, nullptr, nullptr, &dst, &dstLeft);
                out.append(buffer, dst - buffer);
                return true;
            }
            continue;
        }
        // A full buffer is no failure: its bytes are already in out, and the next round goes on
        // from where in stopped.
        if (errno == E2BIG) continue;
        if (errno == EILSEQ || errno == EINVAL) {
            // Keep going past a byte that is not valid in the source.
            out += '?';
            // One byte is skipped per round, so a single bad sequence can leave several '?'.
            ++in;
            --inLeft;
            if (inLeft == 0) return true;
            continue;
        }
        return false;
    }
}

}  // namespace

const char* SystemCodePage() { return "UTF-8"; }

bool SameEncoding(const char* a, const char* b) { return NormalName(a) == NormalName(b); }

CCharset::~CCharset() { Unset(); }

int CCharset::Set(const char* to, const char* from) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cd_ != kNoConverter) iconv_close(cd_);
    cd_ = kNoConverter;
    identity_ = SameEncoding(to, from);
    if (identity_) return 0;
    cd_ = OpenConverter(to ? to : SystemCodePage(), from ? from : SystemCodePage());
    if (cd_ == kNoConverter) {
        Diagnose("charset: no conversion from %s to %s", from ? from : SystemCodePage(),
                 to ? to : SystemCodePage());
        // Without a descriptor the converter falls back to identity, so Convert hands the text
        // back and never passes an invalid descriptor to iconv.
        identity_ = true;
        return -1;
    }
    return 0;
}

void CCharset::Unset() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cd_ != kNoConverter) iconv_close(cd_);
    cd_ = kNoConverter;
    identity_ = true;
}

std::string CCharset::Convert(const char* text, size_t length) {
    if (!text) return std::string();
    if (length == 0) length = std::strlen(text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (identity_) return std::string(text, length);
    std::string out;
    // On failure the partial output is dropped and the caller gets the whole source text.
    if (!Run(cd_, text, length, out)) return std::string(text, length);
    return out;
}

// The descriptor lives only for this call, so no lock is needed. If the pair is unsupported, out
// keeps its old content.
bool ConvertText(const char* to, const char* from, const char* text, size_t length, std::string& out) {
    if (SameEncoding(to, from)) {
        out.assign(text, length);
        return true;
    }
    iconv_t cd = OpenConverter(to, from);
    if (cd == kNoConverter) {
        Diagnose("charset: no conversion from %s to %s", from, to);
        return false;
    }
    bool ok = Run(cd, text, length, out);
    iconv_close(cd);
    return ok;
}

std::string UTF8toANSI(const char* text) {
    // The system code page is UTF-8: nothing to convert.
    return text ? std::string(text) : std::string();
}
