// The YUV4MPEG2 stream: one header line, then "FRAME\n" and a raw frame per frame.
#pragma once

#include "core/media/byte_reader.h"
#include "core/media/video_format.h"

#include <string>
#include <string_view>

constexpr std::string_view kY4mFrameMarker = "FRAME\n";
// A header line longer than this without its newline is refused.
constexpr int kY4mMaxLineBytes = 95;

// "YUV4MPEG2 W%d H%d F%d:%d I%c A%d:%d%s\n" of a stream. The interlacing is
// 'p' whenever deinterlaceMode ("videofilter.deint.mode") is nonzero, else
// the field order; a field order other than 'p', 't' or 'b' is announced as
// unknown ('?'). The chroma suffix names the sampling of I422 (" C422") and
// I444 (" C444"); other layouts get none, the format's default 4:2:0.
std::string FormatY4mHeader(const VideoFormat& format, int deinterlaceMode);

// Reads the header line one byte at a time up to its newline (kept in line).
// -1 when the stream ends first or no newline comes within kY4mMaxLineBytes.
int ReadY4mHeaderLine(const ByteReader& read, std::string& line);

// Takes width, height, frame rate, field order (the letter after " I") and
// colour space (I422 for " C422", I444 for " C444", else I420) from a header
// line; the other fields are left alone. -1 when a token is missing.
int ParseY4mHeader(std::string_view line, VideoFormat& format);
