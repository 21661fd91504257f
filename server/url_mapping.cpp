// URL paths to file paths: decoded, and cleaned so that they cannot leave the root.
#include "server/file_serving.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%xx" and '+' decoded up to the query; a backslash becomes '/', so pages
// that link with either separator reach the same file. Ends at a '%' without
// two characters and at a NUL.
std::string DecodeUrlPath(const char* url) {
    std::string decoded;
    for (const char* p = url; *p && *p != '?'; ++p) {
        char ch = *p;
        if (ch == '%') {
            if (!p[1] || !p[2]) break;
            int high = HexDigit(p[1]), low = HexDigit(p[2]);
            if (high >= 0 && low >= 0) {
                ch = static_cast<char>(high * 16 + low);
                p += 2;
            }
        } else if (ch == '+') {
            ch = ' ';
        }
        if (ch == 0) break;
        decoded += ch == '\\' ? '/' : ch;
    }
    return decoded;
}

}  // namespace

size_t MapUrlToPath(UrlMapping& m) {
    const char* url = m.url ? m.url : "";
    bool working = m.fromHandler && url[0] == '~';
    std::string decoded = DecodeUrlPath(working ? url + 1 : url);
    m.output.clear();
    if (working) {
        if (!decoded.empty() && decoded[0] == '/') m.output.push_back('/');
    } else {
        m.output = m.root;
        if (m.output.empty() || m.output.back() != '/') m.output += '/';
    }
    m.folder = !decoded.empty() && decoded.back() == '/';
    m.extension = std::string::npos;
    size_t start = 0;
    while (start < decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        std::string_view segment(decoded.data() + start, end - start);
        start = end + 1;
        // Runs of slashes and segments of dots only ("." and "..") add nothing: no climbing up.
        if (segment.find_first_not_of('.') == std::string_view::npos) continue;
        m.extension = std::string::npos;
        for (size_t i = 0; i < segment.size(); ++i) {
            if (segment[i] == '.') {
                while (i + 1 < segment.size() && segment[i + 1] == '.') ++i;
                m.output += '.';
                m.extension = m.output.size();
            } else {
                m.output += segment[i];
            }
        }
        m.output += '/';
    }
    if (m.output.size() > 1 && m.output.back() == '/') m.output.pop_back();
    return m.output.size();
}
