// The command lines vpxenc gets, from a table of preference settings.
#include "encoders/vpx_encoder.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

using namespace video_command_cases;

namespace {

// Checks vpxenc's command for each rate mode, pass and picture format through CheckCases. Literals
// joined into one part also fix the order of the options, so a new option placed between them
// breaks the case. A first pass writes to /dev/null and leaves only its log, which the second pass
// names again. The buffer sizes are times: 2000 * 1000 / 1000 = 2000 milliseconds, of which the
// initial share of 0.5 is 1000. Three passes and colour space 5 must make Prepare fail.
TEST(VpxCommandLine, Table) {
    CheckCases<CVPXEnc>({
        {"one pass",
         {{"videoenc.vpxenc.path", "/opt/my \"vpx\"/vpxenc"}},
         1, 1,
         {"\"/opt/my \\\"vpx\\\"/vpxenc\" --codec=vp8 - -o \"$(DestFile)\" --i420 -w 64 -h 48 --fps=25/1"
          " -p 1 --end-usage=vbr --target-bitrate=$(VideoBitrate)", " --threads=4"},
         {"--buf-", "--pass="}},
        {"two passes, first", {{"overall.video.mode", "3"}}, 1, 2,
         {" -o /dev/null", " -p 2 --pass=1 --fpf=\"$(PassLogFile)\" --end-usage=vbr"}, {"$(DestFile)"}},
        {"two passes, second", {{"overall.video.mode", "3"}}, 2, 2,
         {" -o \"$(DestFile)\"", " -p 2 --pass=2 --fpf=\"$(PassLogFile)\""}, {"codecs-"}},
        {"quality", {{"overall.video.mode", "1"}}, 1, 1, {" -p 1 --end-usage=cq"}, {"target-bitrate"}},
        {"constant bitrate", {{"overall.video.mode", "2"}}, 1, 1, {" --end-usage=cbr --target-bitrate"}, {}},
        {"three passes are not offered", {{"overall.video.mode", "4"}}, 1, 3, {}, {}},
        {"buffer in milliseconds",
         {{"overall.video.bufSize", "2000"}, {"overall.video.bitrate", "1000"}, {"overall.video.bufInit", "0.5"}},
         1, 1, {" --buf-initial-sz=1000 --buf-optimal-sz=1500 --buf-sz=2000"}, {}},
        {"yv12", {}, 1, 1, {" --yv12"}, {"--i420"}, 1},
        {"rgb is refused", {}, 1, 1, {}, {}, 5},
        {"table options", {{"videoenc.vpxenc.quality", "2"}, {"videoenc.vpxenc.threads", "2"}}, 1, 1,
         {" --rt", " --threads=2"}, {"--good", "--threads=4"}},
    });
}

}  // namespace
