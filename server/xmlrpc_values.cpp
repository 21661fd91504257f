/*
 * Finds call parameters by position and makes the values that methods return. The typed readers
 * build on one positional lookup and turn a parameter of the wrong type into a fallback or null.
 * Outgoing strings are decoded as UTF-8 and tested character by character before they reach the
 * library.
 */
#include "server/xmlrpc_values.h"

#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when broken.
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& c) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, so it is
    // refused as over-long.
    uint32_t minimum;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
    // 0x20AC.
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Over-long forms and surrogates are not UTF-8.
    if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return length;
}

}  // namespace

XMLRPC_VALUE XmlRpcParam(XMLRPC_REQUEST request, int n) {
    XMLRPC_VALUE params = XMLRPC_RequestGetData(request);
    if (!params || n < 0) return nullptr;
    // The vector keeps a single cursor, so rewinding makes each lookup independent of the one
    // before.
    XMLRPC_VALUE value = XMLRPC_VectorRewind(params);
    for (int i = 0; value && i < n; ++i) value = XMLRPC_VectorNext(params);
    return value;
}

int XmlRpcIntParam(XMLRPC_REQUEST request, int n, int absent) {
    XMLRPC_VALUE value = XmlRpcParam(request, n);
    switch (XMLRPC_GetValueType(value)) {
        case xmlrpc_int: return XMLRPC_GetValueInt(value);
        case xmlrpc_boolean: return XMLRPC_GetValueBoolean(value);
        default: return absent;
    }
}

const char* XmlRpcStringParam(XMLRPC_REQUEST request, int n) {
    XMLRPC_VALUE value = XmlRpcParam(request, n);
    return XMLRPC_GetValueType(value) == xmlrpc_string ? XMLRPC_GetValueString(value) : nullptr;
}

std::string XmlSafeText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const size_t length = DecodeUtf8(text, i, c);
        if (length && IsXmlChar(c)) {
            safe.append(text.substr(i, length));
            i += length;
        } else {
            safe.append(kReplacement);
            // A broken sequence gives up one byte and decoding resumes at the next, so E2 82 41
            // becomes two replacements and "A". A well-formed but forbidden character is skipped
            // whole and replaced once.
            i += length ? length : 1;
        }
    }
    return safe;
}

XMLRPC_VALUE XmlRpcString(const char* id, std::string_view text) {
    const std::string safe = XmlSafeText(text);
    // The cleaned text holds no NUL, since IsXmlChar refuses 0, so the size and the terminator
    // agree.
    return XMLRPC_CreateValueString(id, safe.c_str(), static_cast<int>(safe.size()));
}

XMLRPC_VALUE XmlRpcBool(bool value) { return XMLRPC_CreateValueBoolean(nullptr, value ? 1 : 0); }
