// The command lines x264 gets, from a table of preference settings: passes
// and statistics files, rate modes, threads, field order, picture filters,
// and paths with blanks and quotes that must reach the tool intact.
#include "encoders/x264_encoder.h"
#include "platform/command_line.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace video_command_cases;

namespace {

// Checks the command lines that CX264 builds without starting x264. The table hands CheckCases
// preference settings with a pass number and holds the resulting text against parts that must
// appear and parts that must not. The other two tests go through Prepare and GetCommandLine
// themselves: one changes the engine host's worker count and looks for a smaller thread count, the
// other splits the finished line into arguments again to see that quoting loses nothing. Variables
// such as $(DestFile) stay unexpanded in the table, since the encoder leaves them for a later
// step.
TEST(X264CommandLine, Table) {
    // A row reads: name, preferences, pass, number of passes, parts expected, parts forbidden,
    // then optionally colour space, field order and a figure for the source's size. Order inside a
    // part counts, as each is matched as one piece of text. With three passes the x264 pass
    // numbers run 1, 3, 2: 3 reads the statistics and writes them anew, 2 only reads them, so the
    // middle pass takes 3 and only the last names the output. The buffer size is half the bitrate,
    // not half the maximum rate: 900 gives 450, and 1000 with a maximum of 2000 gives 500.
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

TEST(X264CommandLine, WorkersDivideTheThreads) {
    LoadDefaults();
    // The worker count belongs to the engine host and not to the encoder or the preferences, so it
    // must be in place before Prepare and put back to one for later tests in the same process.
    GetEngineHost().parallelWorkers = 2;
    Scene scene;
    CX264 encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    // The blank after the 4 matters: without it, a count such as 40 would match as well.
    EXPECT_NE(std::string::npos, std::string(encoder.GetCommandLine()).find(" --threads 4 ")) << encoder.GetCommandLine();
    GetEngineHost().parallelWorkers = 1;
}

TEST(X264CommandLine, PathsWithBlanksAndQuotesReachTheToolIntact) {
    LoadDefaults();
    const std::string program = "/opt/x 264/\"new\"/x264";
    // The name holds blanks, double quotes and a backslash, the characters that a quoting rule
    // most easily drops or doubles.
    const std::string stats = "/tmp/my \"stats\" dir\\/first pass.log";
    // Both preferences must be applied before Prepare, which builds the command line from them.
    Apply({{"videoenc.x264.path", program}, {"videoenc.x264.usePassLogFile", stats}});
    Scene scene;
    CX264 encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string dest = "/tmp/out dir/clip one.264";
    // The variables are filled in first and the line is split afterwards, so the blanks in the
    // destination are kept together only by the quotes the encoder put around $(DestFile).
    std::vector<std::string> argv =
        CommandLineToArgv(Expand(encoder.GetCommandLine(), {{"DestFile", dest}, {"VideoBitrate", "1000"}}));
    // Stops here on an empty list, because front and back below need at least one argument.
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(program, argv.front());
    // Gives the argument that follows an option, or an empty string when the option is absent or
    // stands last, so a missing option shows as a failed comparison and not as a read past the
    // end.
    auto after = [&](const std::string& option) {
        auto at = std::find(argv.begin(), argv.end(), option);
        return at == argv.end() || at + 1 == argv.end() ? std::string() : *(at + 1);
    };
    EXPECT_EQ(stats, after("--stats"));
    // Nothing in this test sets a pass number; the statistics file named in the preferences is
    // expected to bring --pass 2 with it.
    EXPECT_EQ("2", after("--pass"));
    EXPECT_EQ(dest, after("-o"));
    // The lone dash makes x264 read its frames from standard input, and it has to remain the last
    // argument.
    EXPECT_EQ("-", argv.back());
}

}  // namespace
