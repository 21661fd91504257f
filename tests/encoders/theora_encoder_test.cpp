// The Theora program's command lines and the bitrates read from its status lines.
#include "encoders/theora_encoder.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace video_command_cases;

namespace {

// Checks the Theora encoder's text in both directions: the command that Prepare builds and the
// bitrates that ParseOutput takes from status text. The command cases run through CheckCases,
// which calls Prepare without Open, so the input descriptor is still -1 and appears as /dev/fd/-1.
// A case with no wanted parts must make Prepare return false, as two passes and colour space 2 do.
// Video quality 75 is written as 7.5.
TEST(TheoraCommandLine, Table) {
    CheckCases<CTheoraEncoder>({
        {"bitrate, Vorbis quality 50",
         {{"videoenc.theora.path", "/opt/t \"x\"/enc"}, {"audioenc.vorbis.mode", "0"},
          {"audioenc.vorbis.quality", "50"}, {"videoenc.theora.options", "-z 2"}},
         1, 1,
         {"\"/opt/t \\\"x\\\"/enc\" -o \"$(DestFile)\" --video-rate-target $(VideoBitrate) --audio-quality -0.45"
          " \"$(AudioFile)\" /dev/fd/-1 -z 2"},
         {"--samplerate"}},
        {"quality and a Vorbis bitrate",
         {{"overall.video.mode", "1"}, {"overall.video.quality", "75"}, {"audioenc.vorbis.mode", "1"},
          {"audioenc.vorbis.bitrate", "96"}},
         1, 1, {" --video-quality 7.5 --audio-rate-target 96"}, {"$(VideoBitrate)"}},
        {"two passes are refused", {{"overall.video.mode", "3"}}, 1, 2, {}, {}},
        {"only I420", {}, 1, 1, {}, {}, 2},
    });
}

// Figures count only once a carriage return closes their line, and only the last closed line is
// read. Text cut off at "120kb" therefore gives 0, and a closing "|" line hides the 30 and 120
// before it.
TEST(TheoraStatus, BitratesFromTheLastCompleteLine) {
    struct Case {
        const char* name;
        std::string text;
        int audio, video;
    } cases[] = {
        {"one line", "\r      0:00:00.96 audio: 25kbps video: 118kbps                 \r", 25, 118},
        {"a chunk that starts with its carriage return", "\r 0:00:01.00 audio: 30kbps video: 120kbps \r", 30, 120},
        {"a single carriage return at the start", "\r 0:00:01.00 audio: 30kbps video: 120kb", 0, 0},
        {"the closing line has no figures", "\r 0:00:01.00 audio: 30kbps video: 120kbps \r|\r", 0, 0},
        {"zero stays unset", "\r 0:00:00.00 audio: 0kbps video: 0kbps \r", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoProgress progress;
        CTheoraEncoder encoder;
        encoder.ParseOutput(c.text.data(), static_cast<int>(c.text.size()), &progress);
        EXPECT_EQ(c.audio, progress.audioBitrate);
        EXPECT_EQ(c.video, progress.videoBitrate);
    }
}

}  // namespace
