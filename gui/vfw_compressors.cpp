/*
 * Keeps a replaceable function that lists the compressors, turns a compressor into a list entry,
 * and finds an entry again from a stored handler or codec name. The handler travels inside the
 * entry's text as a hexadecimal tail in brackets, so building, searching and reading back must
 * agree on that form.
 */
#include "gui/vfw_compressors.h"

#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cctype>

namespace {

std::vector<VfwCompressor> ListNone() { return {}; }

VfwCompressorLister g_lister = ListNone;

std::string Lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative char values, which
    // bytes above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string HexOf(uint32_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // Digits are put in front, lowest first: 0x1A gives "a", then "1a". The test at the end lets
    // zero give "0".
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value);
    return text;
}

}  // namespace

void SetVfwCompressorLister(VfwCompressorLister lister) { g_lister = lister ? lister : ListNone; }

std::vector<VfwCompressor> ListVfwCompressors() { return g_lister(); }

std::string VfwEntryText(const VfwCompressor& compressor) {
    return compressor.description + " [0x" + HexOf(compressor.handler) + "]";
}

int FindVfwEntry(const std::vector<std::string>& entries, uint32_t handler, const std::string& codecName) {
    // The handler is compared as the whole bracketed tail: its digits alone
    // could be found inside another compressor's handler or description.
    const std::string tail = " [0x" + HexOf(handler) + "]";
    const std::string codec = Lower(codecName);
    for (size_t n = 0; n < entries.size() && !entries[n].empty(); ++n) {
        const std::string text = Lower(entries[n]);
        if (handler && text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            return static_cast<int>(n);
        // Both tests run before the next entry is tried, so an earlier name match wins over a
        // later handler match.
        if (!codec.empty() && text.find(codec, 1) != std::string::npos) return static_cast<int>(n);
    }
    return -1;
}

bool VfwEntryHandler(const std::string& entry, uint32_t& handler) {
    // The bracketed tail, not a "0x" that the description may hold.
    const size_t at = entry.rfind("[0x");
    if (at == std::string::npos || at == 0) return false;
    // Skips the bracket, so the number starts at its "0x".
    handler = hex2int(entry.c_str() + at + 1);
    return true;
}
