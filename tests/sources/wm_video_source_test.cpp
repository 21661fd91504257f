// The Windows Media tool's video and audio headers, read from pipes written here.
#include "core/media/color_space.h"
#include "sources/wm_video_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <string>

using namespace decoder_checks;

namespace {

// The bytes keep the machine's own order, as they would between two programs on one machine.
std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

TEST_F(DecoderSources, WindowsMediaHeadersByTheirCounts) {
    VideoFormat sent{kColorYUY2, 320, 240, 'p', 25, 1};
    const std::string video(reinterpret_cast<const char*>(&sent), 24);
    struct Case {
        std::string videoPipe, audioPipe;
        // carriesAudio is handed to the source before it reads: when false, an empty audio pipe
        // does no harm.
        bool carriesAudio, ok;
    } cases[] = {
        {Int32(24) + video, Int32(12) + Int32(2) + Int32(16) + Int32(48000), true, true},
        {Int32(24) + video, Int32(20) + Int32(1) + Int32(16) + Int32(22050) + Int32(0) + Int32(0), true, true},
        {Int32(24) + video, "", false, true},
        {Int32(40) + video + video, "", false, false},  // longer than the record
        {Int32(-8) + video, "", false, false},           // a negative count is no count
        {Int32(24) + video.substr(0, 10), "", false, false},
        {Int32(24) + video, Int32(25) + std::string(25, '\1'), true, false},
        {Int32(24) + video, Int32(-1), true, false},
        {Int32(24) + video, Int32(12) + Int32(2), true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        CWMVideoSource source;
        source.carriesAudio = c.carriesAudio;
        source.videoFd = PipeWith(c.videoPipe);
        source.audioFd = PipeWith(c.audioPipe);
        ASSERT_EQ(c.ok, source.ReadHeader(nullptr));
        if (c.ok) {
            EXPECT_EQ(kColorYUY2, source.format.colorSpace);
            // YUY2 takes two bytes per pixel, so a frame is 153600 bytes.
            EXPECT_EQ(320 * 240 * 2, source.frameSize);
        }
        if (c.ok && c.carriesAudio) {
            // The pipe's size tells the two good audio cases apart: 4 + 12 = 16 bytes is the 48000
            // Hz one, 4 + 20 = 24 the other.
            EXPECT_EQ(c.audioPipe.size() == 16 ? 48000u : 22050u, source.header.sampleRate);
        }
        source.CloseFd(source.videoFd);
        source.CloseFd(source.audioFd);
    }
}

}  // namespace
