// What the main program and its two bridge programs (tolvek: video
// compression; murandel: scripted sources) agree on: where they live, the
// values on their command lines and the records on their pipes.
#pragma once

#include "core/media/color_space.h"
#include "core/media/video_format.h"
#include "core/media/wav_header.h"

// Both are started from this folder below the program folder.
constexpr const char* kBridgeFolder = "codecs";
constexpr const char* kTolvekProgram = "tolvek";
constexpr const char* kMurandelProgram = "murandel";

// tolvek: the output that means "compress without writing".
constexpr const char* kTolvekNoOutput = "NUL";
// tolvek reads one VideoFormat from its standard input, of which it uses the
// size and rate only: frames are always I420. Without a whole record it takes
// this picture, which is also the picture its configuration form opens.
constexpr VideoFormat kTolvekDefaultFormat = {kColorI420, 320, 240, 0, 15, 1, 0, 0, 0};

// murandel's arguments: script, video output, audio output, duration, colour
// space name (GetColorspaceName in lower case). An output is a descriptor
// number or a path; descriptor 0 means no output.
constexpr int kMurandelNoOutput = 0;
// The duration in milliseconds: the whole clip, or the headers alone (a probe).
constexpr int kMurandelWholeClip = -1;
constexpr int kMurandelHeadersOnly = 0;
// Its audio output opens with a 44-byte WavHeader of open-ended size, tagged
// integer PCM or, for float samples, float; its video output with this header:
// the count 40, then the whole record.
struct VideoHeader {
    int32_t size = sizeof(VideoHeader);
    VideoFormat format;
};
static_assert(sizeof(VideoHeader) == 40);

// -1 unless the count is 40 and the whole record follows; 0 on success.
int ReadVideoHeader(const ByteReader& read, VideoFormat& format);
