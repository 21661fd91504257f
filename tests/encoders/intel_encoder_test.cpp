// The Intel encoder's command texts; its program does not exist here.
#include "encoders/intel_encoder.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

using namespace video_command_cases;

namespace {

// Builds the Intel encoder's command from each row's preferences and checks it by fragments: the
// first list holds text the command contains, the second text it must lack. Rows where both lists
// are empty are the mode and format the encoder refuses.
TEST(IntelCommandLine, Table) {
    CheckCases<CIntelEnc>({
        {"h264", {}, 1, 1, {"sample_encode h264 -m 2 -b $(VideoBitrate)", " -w 64 -h 48 -f 25 -i /dev/fd/"}, {"-tff"}},
        {"mpeg2, bottom field first", {{"overall.video.format", "MPEG2"}, {"overall.video.mode", "2"}}, 1, 1,
         {" mpeg2 -m 1 -b", " -bff"}, {}, 0, 'b'},
        {"field order not given stays progressive", {}, 1, 1, {" -f 25 -i"}, {"-bff", "-tff"}, 0, 0},
        {"quality mode is not offered", {{"overall.video.mode", "1"}}, 1, 1, {}, {}},
        {"vp8 is not offered", {{"overall.video.format", "VP8"}}, 1, 1, {}, {}},
    });
}

}  // namespace
