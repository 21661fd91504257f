// The command lines x264 and vpxenc get, from tables of preference settings:
// passes and statistics files, rate modes, threads, field order, picture
// filters, and paths with blanks and quotes that must reach the tool intact.
#include "encoders/cuda_encoder.h"
#include "encoders/intel_encoder.h"
#include "encoders/jm_encoder.h"
#include "encoders/vpx_encoder.h"
#include "encoders/x264_encoder.h"
#include "platform/command_line.h"
#include "tests/encoders/encoder_scene.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace encoder_scene;

namespace {

// The tables fill the fields by position, so the order of the members matters. An empty has list
// means that Prepare must refuse the case.
struct CommandCase {
    const char* name;
    std::vector<Setting> settings;
    int pass = 1;
    int passes = 1;
    std::vector<std::string> has;    // parts the command must contain
    std::vector<std::string> lacks;  // parts it must not contain
    // The tables use 0 for i420, 1 for yv12 and 5 for rgb; 4 is a value that x264 refuses.
    int colorSpace = 0;
    // 't' and 'b' are top and bottom field first, 'p' is progressive, and 0 means not given, which
    // must add no field option either.
    int fieldOrder = 'p';
    int sourceWidth = 64;  // the first video stream's width (height in proportion)
};

// Runs each row through one encoder class. A wrong part is reported and the row goes on, but a
// Prepare that fails where text was expected ends the whole table, since ASSERT_TRUE returns from
// this function.
template <class Encoder>
void CheckCases(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences are global, so the defaults come first and wipe what the previous row
        // applied; the other way round the row's own settings would be lost.
        LoadDefaults();
        Apply(c.settings);
        Scene scene;
        scene.job.pass = c.pass;
        scene.job.passes = c.passes;
        scene.job.colorSpace = c.colorSpace;
        scene.job.format.fieldOrder = c.fieldOrder;
        scene.task.videoStreams.front().width = c.sourceWidth;
        scene.task.videoStreams.front().height = c.sourceWidth * 3 / 4;
        Encoder encoder;
        scene.Attach(encoder);
        const bool built = encoder.Prepare(&scene.job);
        // Read before the check on built, so that a case wrongly accepted shows its command.
        const std::string cmd = encoder.GetCommandLine();
        if (c.has.empty()) {
            EXPECT_FALSE(built) << cmd;
            continue;
        }
        ASSERT_TRUE(built);
        for (const std::string& part : c.has) EXPECT_NE(std::string::npos, cmd.find(part)) << part << "\n" << cmd;
        for (const std::string& part : c.lacks) EXPECT_EQ(std::string::npos, cmd.find(part)) << part << "\n" << cmd;
    }
}

// Only the last pass writes to DestFile; the earlier ones write to /dev/null. x264 numbers its
// passes differently: with three, the second is --pass 3, which reads the statistics and updates
// them, and the last is --pass 2, which only reads them. The job's pass number therefore can't be
// copied straight into the option.
TEST(X264CommandLine, Table) {
    // In both rows with a buffer size it is half the average bitrate: 900 gives 450, and 1000
    // gives 500 even though the maximum rate is 2000. Field options need deinterlacing off and a
    // known order: 'b' gives --bff with mode 0 and nothing with mode 1. The thread count follows
    // the picture size too, with 6 for the 64 wide source and 5 for the 192 wide one.
    CheckCases<CX264>({
        {"one pass, defaults",
         {},
         1, 1,
         {"x264 --no-progress --preset medium --weightp 2 --b-pyramid normal", " --keyint 250",
 " --bframes 3 --ref 3 --psy-rd 1:0", " --bitrate $(VideoBitrate) --qcomp 0.6",
          " --sar 1:1 --threads 6", " --demuxer raw --input-res 64x48 --fps 25 --input-csp i420",
          " -o \"$(DestFile)\" -"},
         {"--stats", "--pass", "--tff", "--bff", "--video-filter", "--pictiming", "--fullrange", "--vbv-init"}},
        {"initial buffer fill away from its default", {{"overall.video.bufInit", "0.5"}}, 1, 1, {" --vbv-init 0.5"}, {}},
        {"two passes, first", {{"overall.video.mode", "3"}}, 1, 2,
         {" --threads auto", " --stats \"$(PassLogFile)\" --pass 1 -o /dev/null -"}, {"$(DestFile)", "--ref"}},
        {"two passes, second", {{"overall.video.mode", "3"}}, 2, 2,
         {" --stats \"$(PassLogFile)\" --pass 2 -o \"$(DestFile)\" -"}, {"NUL"}},
        {"three passes, first", {{"overall.video.mode", "4"}}, 1, 3, {" --pass 1 -o /dev/null"}, {"$(DestFile)"}},
        {"three passes, second", {{"overall.video.mode", "4"}}, 2, 3, {" --pass 3 -o /dev/null"}, {"$(DestFile)"}},
        {"three passes, last", {{"overall.video.mode", "4"}}, 3, 3, {" --pass 2 -o \"$(DestFile)\""}, {}},
        {"a pass beyond the count", {{"overall.video.mode", "3"}}, 3, 2, {}, {}},
        {"quality mode", {{"overall.video.mode", "1"}, {"overall.video.quality", "55"}}, 1, 1, {" --crf 22"},
         {"--bitrate"}},
        {"constant bitrate", {{"overall.video.mode", "2"}, {"overall.video.bitrate", "900"}}, 1, 1,
         {" --bitrate $(VideoBitrate) --vbv-maxrate $(VideoBitrate) --vbv-bufsize 450 --qcomp 0"}, {}},
        {"maximum rate", {{"overall.video.maxrate", "2000"}, {"overall.video.bitrate", "1000"}}, 1, 1,
         {" --vbv-maxrate 2000 --vbv-bufsize 500 --bitrate"}, {}},
        {"high 10 with its own program",
         {{"videoenc.x264.profile", "4"}, {"videoenc.x264.path10bit", "/opt/x264 10bit/x264"}}, 1, 1,
         {"\"/opt/x264 10bit/x264\" --no-progress --profile high10", " --output-depth 10"}, {}},
        {"legacy", {{"videoenc.x264.legacy", "true"}}, 1, 1,
         {" --no-psnr --no-ssim", " -o \"$(DestFile)\" - 64x48 --fps 25"}, {"--demuxer", "--no-progress", "--psy"}},
        {"custom preset, first pass turbo 2", {{"videoenc.x264.preset", "0"}, {"overall.video.mode", "3"},
                                               {"videoenc.x264.turbo", "2"}}, 1, 2,
         {" --scenecut 40", " --merange 16 --subme 1"}, {"--me hex", "--aq-mode"}},
        {"custom preset, last pass", {{"videoenc.x264.preset", "0"}}, 1, 1,
         {" --aq-mode 1 --aq-strength 1.0 --subme 7 --me hex --merange 16", " --bframes 3 --trellis 1 --weightb"
          " --direct spatial --mixed-refs --8x8dct --ref 3"}, {}},
        {"baseline", {{"videoenc.x264.profile", "1"}}, 1, 1, {"--profile baseline"}, {"--bframes"}},
        {"picture timing and full range as the installed x264 names them",
         {{"videoenc.x264.pictiming", "true"}, {"videoenc.x264.fullrange", "true"},
          {"videoenc.x264.preset", "0"}}, 1, 1, {" --pic-struct", " --range pc"}, {"--pictiming", "--fullrange"}},
        {"field order not given stays progressive", {{"videofilter.deint.mode", "0"}}, 1, 1, {" --input-csp i420"},
         {"--bff", "--tff"}, 0, 0},
        {"top field first", {{"videofilter.deint.mode", "0"}}, 1, 1, {" --tff"}, {"--bff"}, 0, 't'},
        {"bottom field first", {{"videofilter.deint.mode", "0"}}, 1, 1, {" --bff"}, {"--tff"}, 0, 'b'},
        {"deinterlaced", {{"videofilter.deint.mode", "1"}}, 1, 1, {" -o"}, {"--bff", "--tff"}, 0, 'b'},
        {"colour space that x264 cannot take", {}, 1, 1, {}, {}, 4},
        {"rgb input", {}, 1, 1, {" --input-csp rgb"}, {}, 5},
        {"big source, fewer threads", {}, 1, 1, {" --threads 5"}, {}, 0, 'p', 192},
        {"threads fixed", {{"videoenc.x264.threads", "1"}}, 1, 1, {" --threads 1"}, {"auto"}},
        {"scaled", {{"videofilter.scale.enabled", "true"}, {"videofilter.scale.width", "32"},
                    {"videofilter.scale.height", "24"}}, 1, 1, {" --video-filter resize:32,24"}, {"crop:"}},
        {"extra options", {{"videoenc.x264.options", "--aud --slices 2"}}, 1, 1, {" --aud --slices 2 --demuxer"}, {}},
        {"frame packing", {{"videoenc.x264.framePacking", "3"}}, 1, 1, {" --frame-packing 3"}, {}},
        {"deblock strength", {{"videoenc.x264.deblockAlpha", "-1"}, {"videoenc.x264.deblockBeta", "2"}}, 1, 1,
         {" --deblock -1:2"}, {}},
    });
}

// Two workers bring the 6 threads of the default case down to 4, so the share isn't a plain half.
TEST(X264CommandLine, WorkersDivideTheThreads) {
    LoadDefaults();
    // The worker count lives in the shared host, not in the preferences, so it is set back to 1 by
    // hand for the tests after this one.
    GetEngineHost().parallelWorkers = 2;
    Scene scene;
    CX264 encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    EXPECT_NE(std::string::npos, std::string(encoder.GetCommandLine()).find(" --threads 4 ")) << encoder.GetCommandLine();
    GetEngineHost().parallelWorkers = 1;
}

TEST(VpxCommandLine, Table) {
    // The buffer options are in milliseconds: 2000 kbit at 1000 kbit/s last 2000 ms, and an
    // initial fill of 0.5 makes 1000 of them. vpxenc is told the number of passes with -p and the
    // current one with --pass, and both passes name the same statistics file. Quotes in the
    // program path are escaped with backslashes, inside outer quotes that hold the blank together.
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

// The CUDA, Intel and JM programs do not exist here: their command texts only.
TEST(CudaCommandLine, Table) {
    // The display ratio of 4 to 3 fits the 64x48 picture. Mode 4 is refused even with a single
    // pass, so the mode alone decides that case, not the pass count.
    CheckCases<CCudaEnc>({
        {"average bitrate",
         {},
         1, 1,
         {"cudah264enc -i - -o \"$(DestFile)\" -iw 64 -ih 48 -fpsnum 25 -fpsden 1 -profile 2",
          " -pinterval 1 -darw 4 -darh 3 -rc 1 -abit $(VideoBitrate) -pbit 5000"}, {}},
        {"quality", {{"overall.video.mode", "1"}}, 1, 1, {" -rc 0"}, {"-abit"}},
        {"two passes are refused", {{"overall.video.mode", "3"}}, 1, 2, {}, {}},
        {"three-pass mode is not offered", {{"overall.video.mode", "4"}}, 1, 1, {}, {}},
        {"yv12 is refused", {}, 1, 1, {}, {}, 1},
    });
}

// Stand-in tools print their own names, so the version must come from the
// encoder's own program and not from another encoder's setting.
TEST(CudaVersionInfo, AsksItsOwnProgram) {
    TempDir dir;
    LoadDefaults();
    for (const char* name : {"x264", "cuda264"}) {
        const std::string tool = dir.file(std::string(name) + "-stand-in");
        ASSERT_TRUE(WriteFile(tool, std::string("#!/bin/sh\necho ") + name + " stand-in\n"));
        ASSERT_EQ(0, chmod(tool.c_str(), 0755));
        const std::string key = std::string("videoenc.") + name + ".path";
        Apply({{key.c_str(), tool}});
    }
    CCudaEnc encoder;
    EXPECT_EQ("cuda264 stand-in\n", encoder.GetVersionInfo(nullptr));
}

TEST(IntelCommandLine, Table) {
    // The input is named through /dev/fd, and its descriptor number can differ between runs, so
    // the expected text stops before it. Rate mode 2 turns -m 2 into -m 1, and VP8 is refused
    // because of the format alone.
    CheckCases<CIntelEnc>({
        {"h264", {}, 1, 1, {"sample_encode h264 -m 2 -b $(VideoBitrate)", " -w 64 -h 48 -f 25 -i /dev/fd/"}, {"-tff"}},
        {"mpeg2, bottom field first", {{"overall.video.format", "MPEG2"}, {"overall.video.mode", "2"}}, 1, 1,
         {" mpeg2 -m 1 -b", " -bff"}, {}, 0, 'b'},
        {"field order not given stays progressive", {}, 1, 1, {" -f 25 -i"}, {"-bff", "-tff"}, 0, 0},
        {"quality mode is not offered", {{"overall.video.mode", "1"}}, 1, 1, {}, {}},
        {"vp8 is not offered", {{"overall.video.format", "VP8"}}, 1, 1, {}, {}},
    });
}

TEST(JmCommandLine, Table) {
    // A configuration file takes the place of the parameter table, so -f and ProfileIDC don't
    // appear together. The bitrate keeps its variable with the factor, to be worked out when the
    // command is expanded.
    CheckCases<CJMEnc>({
        {"parameters from the table", {}, 1, 1,
         {" -p ProfileIDC=", " -p InputFile=/dev/fd/", " -p OutputFile=\"$(DestFile)\" -p Bitrate=$(VideoBitrate*1K)",
          " -p SourceWidth=64 -p SourceHeight=48 -p OutputWidth=64 -p OutputHeight=48 -p FrameRate=25"}, {" -f "}},
        {"configuration file with blanks", {{"videoenc.jm.cfg", "/my cfg/enc \"1\".cfg"}}, 1, 1,
         {" -f \"/my cfg/enc \\\"1\\\".cfg\""}, {"ProfileIDC"}},
        {"second pass is refused", {{"overall.video.mode", "3"}}, 2, 2, {}, {}},
    });
}

TEST(JmCommandLine, FrameCountFromTheDuration) {
    LoadDefaults();
    Scene scene;
    // 10001 ms at 25 frames per second is 250 whole frames. The expected 275 is a tenth more, so
    // the option isn't the bare frame count.
    scene.job.duration = 10001;
    CJMEnc encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    EXPECT_NE(std::string::npos, std::string(encoder.GetCommandLine()).find(" -p FramesToBeEncoded=275"));
}

TEST(X264CommandLine, PathsWithBlanksAndQuotesReachTheToolIntact) {
    LoadDefaults();
    const std::string program = "/opt/x 264/\"new\"/x264";
    // The C++ source doubles the backslash, so the path holds one, right before a slash. It must
    // come through as it is, like the blanks and quotes before it.
    const std::string stats = "/tmp/my \"stats\" dir\\/first pass.log";
    Apply({{"videoenc.x264.path", program}, {"videoenc.x264.usePassLogFile", stats}});
    Scene scene;
    CX264 encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string dest = "/tmp/out dir/clip one.264";
    std::vector<std::string> argv =
        CommandLineToArgv(Expand(encoder.GetCommandLine(), {{"DestFile", dest}, {"VideoBitrate", "1000"}}));
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(program, argv.front());
    // Gives the argument that follows an option, or an empty string when the option is missing or
    // last, so the comparison fails without reading past the end.
    auto after = [&](const std::string& option) {
        auto at = std::find(argv.begin(), argv.end(), option);
        return at == argv.end() || at + 1 == argv.end() ? std::string() : *(at + 1);
    };
    EXPECT_EQ(stats, after("--stats"));
    // Setting usePassLogFile is enough to get --pass 2 here; the test itself asks for no pass.
    EXPECT_EQ("2", after("--pass"));
    EXPECT_EQ(dest, after("-o"));
    EXPECT_EQ("-", argv.back());
}

}  // namespace
