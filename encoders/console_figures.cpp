/*
 * Picks the number after a label out of the last finished status line in a chunk of console text,
 * and stores it only after every check has passed.
 */
#include "encoders/console_figures.h"

#include <cctype>
#include <string_view>

bool ReadStatusFigure(const char* text, int length, const char* label, int* value) {
    if (!text || length <= 0 || !label || !*label) return false;
    const std::string_view all(text, static_cast<size_t>(length));
    // In "a\rbitrate= 128.5k\rbitr" the last return closes the middle line, so the label
    // "bitrate=" gives 128.
    const size_t end = all.rfind('\r');
    if (end == std::string_view::npos) return false;
    const size_t previous = end == 0 ? std::string_view::npos : all.rfind('\r', end - 1);
    const size_t begin = previous == std::string_view::npos ? 0 : previous + 1;
    const std::string_view line = all.substr(begin, end - begin);
    const size_t at = line.find(label);
    if (at == std::string_view::npos) return false;
    size_t i = at + std::string_view(label).size();
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t digits = i;
    int64_t figure = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        figure = figure * 10 + (line[i] - '0');
        // Testing after each digit keeps the 64-bit figure itself from overflowing, however long
        // the number is.
        if (figure > 0x7fffffff) return false;
        ++i;
    }
    if (i == digits) return false;
    *value = static_cast<int>(figure);
    return true;
}
