/*
 * Writes and parses the text line that opens a YUV4MPEG2 stream. For input, ReadY4mHeaderLine
 * takes the line off the stream and ParseY4mHeader turns it into VideoFormat fields; for output,
 * FormatY4mHeader builds it. The parser wants size and frame rate in the order the writer uses,
 * then searches for the interlacing and chroma tokens. The aspect ratio is written but not read
 * back.
 */
#include "core/media/yuv4mpeg.h"

#include "core/media/color_space.h"
#include "kzcommon/value_utils.h"

#include <charconv>

namespace {

char InterlaceLetter(const VideoFormat& format, int deinterlaceMode) {
    if (deinterlaceMode != 0) return 'p';
    switch (format.fieldOrder) {
    case 'p':
    case 't':
    case 'b': return static_cast<char>(format.fieldOrder);
    default: return '?';  // FFmpeg refuses other letters and a NUL
    }
}

const char* ChromaSuffix(int32_t colorSpace) {
    switch (colorSpace) {
    case kColorI422: return " C422";
    case kColorI444: return " C444";
    default: return "";
    }
}

// Expects tag at the front of text and a decimal number after it; moves text past both.
bool TakeNumber(std::string_view& text, std::string_view tag, int32_t& value) {
    if (text.substr(0, tag.size()) != tag) return false;
    text.remove_prefix(tag.size());
    // A number too large for 32 bits is an error here, not a wrapped value. On failure the tag is
    // already gone from text, so the caller has to give up on the line.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

}  // namespace

std::string FormatY4mHeader(const VideoFormat& format, int deinterlaceMode) {
    std::string line = "YUV4MPEG2 W" + FormatInt(format.width) + " H" + FormatInt(format.height) + " F" +
                       FormatInt(format.fpsNum) + ":" + FormatInt(format.fpsDen) + " I";
    line += InterlaceLetter(format, deinterlaceMode);
    line += " A" + FormatInt(format.aspectNum) + ":" + FormatInt(format.aspectDen);
    line += ChromaSuffix(format.colorSpace);
    line += '\n';
    return line;
}

int ReadY4mHeaderLine(const ByteReader& read, std::string& line) {
    line.clear();
    while (static_cast<int>(line.size()) < kY4mMaxLineBytes) {
        char c;
        // Single bytes are read because anything taken past the newline would belong to the first
        // frame and be lost to its reader.
        if (read(&c, 1) != 1) return -1;
        line += c;
        if (c == '\n') return 0;
    }
    return -1;
}

int ParseY4mHeader(std::string_view line, VideoFormat& format) {
    std::string_view text = line;
    int32_t width, height, num, den;
    if (!TakeNumber(text, "YUV4MPEG2 W", width) || !TakeNumber(text, " H", height) ||
        !TakeNumber(text, " F", num) || !TakeNumber(text, ":", den))
        return -1;
    size_t interlace = text.find(" I");
    // A letter must follow the tag, or rest[0] below would read past the end.
    if (interlace == std::string_view::npos || interlace + 2 >= text.size()) return -1;
    std::string_view rest = text.substr(interlace + 2);
    // Nothing is stored until the required tokens have been found, so a refused line leaves format
    // as it was.
    format.width = width;
    format.height = height;
    format.fpsNum = num;
    format.fpsDen = den;
    format.fieldOrder = static_cast<unsigned char>(rest[0]);
    if (rest.find(" C422") != std::string_view::npos) format.colorSpace = kColorI422;
    else if (rest.find(" C444") != std::string_view::npos) format.colorSpace = kColorI444;
    else format.colorSpace = kColorI420;
    return 0;
}
