/*
 * Looks up one value by reading the whole registry file afresh on each call and scanning it line
 * by line; the first match wins.
 */
#include "kzcommon/registry.h"

#include "kzcommon/file_utils.h"
#include "platform/paths.h"

#include <cstring>
#include <string>
#include <string_view>

int ReadRegKey(const char* key, const char* name, char* out, size_t size) {
    if (!key || !out || !size) return -1;
    std::string text;
    if (LoadTextFile((UserConfigFolder() + "registry").c_str(), text) < 0) return -1;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        // Lines with fewer than two tabs are passed over; tabs after the second belong to the
        // value.
        if (t2 == std::string_view::npos) continue;
        if (line.substr(0, t1) != key || line.substr(t1 + 1, t2 - t1 - 1) != (name ? name : "")) continue;
        std::string_view value = line.substr(t2 + 1);
        if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
        // One byte is kept for the NUL: with size 4, "hello" is cut to "hel".
        size_t n = value.size() < size - 1 ? value.size() : size - 1;
        std::memcpy(out, value.data(), n);
        out[n] = '\0';
        return 0;
    }
    return -1;
}
