/*
 * Extracts title counts and chapter times from a DVD player's printed output, and numbers from
 * Video CD file names. The functions share no state, and each reports unusable input by -1 or an
 * empty list.
 */
#include "sources/disc_info_text.h"

#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr int kMaxTitles = 99;
}

int ParseDvdTitleCount(const std::string& output) {
    const size_t at = output.find("ID_DVD_TITLES=");
    if (at == std::string::npos) return -1;
    // The key is 14 characters long. A parsed value of 150 comes back as 99 and a negative one as
    // 0, so -1 keeps meaning that the key is absent.
    return static_cast<int>(std::clamp<long long>(ParseLeadingInt64Saturated(std::string_view(output).substr(at + 14)), 0, kMaxTitles));
}

std::vector<std::string> ParseDvdChapters(const std::string& output) {
    std::vector<std::string> chapters;
    const size_t at = output.find("CHAPTERS: ");
    if (at == std::string::npos) return chapters;
    const size_t from = at + 10;
    const size_t lineEnd = output.find_first_of("\r\n", from);
    const std::string line = output.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from);
    size_t start = 0;
    while (start <= line.size()) {
        const size_t comma = line.find(',', start);
        const std::string piece = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Empty pieces are skipped, so a trailing or doubled comma adds no chapter.
        if (!piece.empty()) chapters.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return chapters;
}

// Reads three colon-separated numbers and an optional fraction: "01:02:03.5" is 3723 s plus 500
// ms, or 3723500.
int64_t ParseChapterTime(const std::string& text) {
    int64_t parts[3] = {};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t digits = 0;
        while (at + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + digits]))) ++digits;
        // The limit is on digits, not on range: "0:90:00" passes and counts as 5400000 ms.
        if (digits == 0 || digits > 4) return -1;
        parts[i] = ParseLeadingInt(text.substr(at, digits).c_str());
        at += digits;
        if (i < 2) {
            if (at >= text.size() || text[at] != ':') return -1;
            ++at;
        }
    }
    int64_t ms = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000;
    if (at < text.size()) {
        if (text[at] != '.') return -1;
        // At most three fraction digits count, without rounding, and shorter ones are filled with
        // zeros: ".5" is 500 ms, ".1239" is 123.
        std::string fraction = text.substr(at + 1, 3);
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return -1;
        while (fraction.size() < 3) fraction += '0';
        ms += ParseLeadingInt(fraction.c_str());
    }
    return ms;
}

int VcdFileNumber(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return -1;
    // Walks back from the last dot over the digits directly before it, so digits elsewhere in the
    // name do not count.
    size_t start = dot;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
    if (start == dot || dot - start > 4) return -1;
    return static_cast<int>(ParseLeadingInt(name.substr(start, dot - start).c_str()));
}

