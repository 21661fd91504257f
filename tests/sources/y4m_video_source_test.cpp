// The YUV4MPEG2 stream header as the tools' sources read it from a pipe.
#include "sources/ffmpeg_video_source.h"
#include "tests/sources/decoder_source_checks.h"

using namespace decoder_checks;

namespace {

// A tool's YUV4MPEG2 stream of a size its layout cannot carry whole is refused, so the next source type takes the task.
TEST_F(DecoderSources, Y4mStreamOfAnOddSubsampledSizeIsRefused) {
    struct Case {
        const char* header;
        bool ok;
    } cases[] = {
        {"YUV4MPEG2 W320 H240 F25:1 Ip A1:1\n", true},
        {"YUV4MPEG2 W321 H241 F25:1 Ip A1:1\n", false},
        {"YUV4MPEG2 W320 H241 F25:1 Ip A1:1\n", false},
        {"YUV4MPEG2 W320 H241 F25:1 Ip A1:1 C422\n", true},
        {"YUV4MPEG2 W321 H241 F25:1 Ip A1:1 C444\n", true},
    };
    for (const Case& c : cases) {
        CFFmpegVideoSource source;
        source.videoFd = PipeWith(c.header);
        EXPECT_EQ(c.ok, source.ReadHeader(nullptr)) << c.header;
        source.CloseFd(source.videoFd);
    }
}

}  // namespace
