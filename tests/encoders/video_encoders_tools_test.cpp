// Real x264 and vpxenc runs through the encoder objects: raw I420 frames of a
// tiny lavfi clip go down the pipe pass by pass, and ffprobe checks the codec,
// size and frame count of what the tool wrote.
#include "encoders/vpx_encoder.h"
#include "encoders/x264_encoder.h"
#include "tests/encoders/encoder_scene.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace encoder_scene;

namespace {

// Runs the installed encoders for real and also compares the options built for them with their own
// help. Encode takes one encoder object per pass through Open, Prepare, Run, WriteVideo, Finish
// and Close, feeding the same frames each time, and ProbeVideo then reads back what was written.
// The option test stops after Prepare: LongOptions splits the command into names and Lists looks
// each one up in the help text. The frame size here has to match the scene's picture, because the
// pipe carries bare frames without any header.
constexpr int kWidth = 64, kHeight = 48, kFrames = 10;
// I420 holds one luma byte per pixel and two chroma planes of a quarter size: 64 * 48 * 3 / 2 =
// 4608 bytes.
constexpr int kFrameBytes = kWidth * kHeight * 3 / 2;

struct EncodeRun {
    const char* name;
    int encoderType;  // 0 x264, 5 vpxenc
    std::vector<Setting> settings;
    int passes;
    const char* codec;
    const char* outputName;
};

// "codec,width,height,frames" of the first video stream.
std::string ProbeVideo(const std::string& path) {
    // nb_read_frames is filled in only when -count_frames makes ffprobe read the whole stream. The
    // result looks like "h264,64,48,10".
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
    std::string text = r.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Any type other than 0 gives the vpxenc encoder, so a new family in the tables needs its own
// branch here.
std::unique_ptr<CVideoEncoder> MakeEncoder(int type) {
    if (type == 0) return std::make_unique<CX264>();
    return std::make_unique<CVPXEnc>();
}

// Makes one output file from all passes of a run. A failed ASSERT leaves only this function, so
// the caller still goes on to probe the output.
void Encode(const EncodeRun& run, const TempDir& dir, const std::string& frames, const std::string& output) {
    LoadDefaults();
    // Fast settings keep the runs short. They come before the run's own settings, so a run can
    // replace them, as the custom one does with preset 0.
    Apply({{"videoenc.x264.preset", "1"}, {"videoenc.vpxenc.quality", "1"}, {"videoenc.vpxenc.boost", "8"}});
    Apply(run.settings);
    Scene scene;
    scene.job.passes = run.passes;
    for (int pass = 1; pass <= run.passes; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        scene.job.pass = pass;
        // Each pass gets a new encoder object, while the scene and the pass log file carry over,
        // so a later pass finds the statistics of the earlier one.
        auto encoder = MakeEncoder(run.encoderType);
        scene.Attach(*encoder);
        ASSERT_TRUE(encoder->Open(&scene.job));
        ASSERT_TRUE(encoder->Prepare(&scene.job));
        // The job escapes the values it puts between quotes; the test names need only the blanks.
        std::string command = Expand(encoder->GetCommandLine(), {{"DestFile", output},
                                                                 {"PassLogFile", dir.file("pass log")},
                                                                 {"VideoBitrate", "200"}});
        ASSERT_TRUE(encoder->Run(command.c_str())) << command;
        // Whole frames are written one at a time, and each call must report all 4608 bytes as
        // taken.
        for (int i = 0; i < kFrames; ++i)
            ASSERT_EQ(kFrameBytes, encoder->WriteVideo(frames.data() + i * kFrameBytes, kFrameBytes));
        encoder->Finish(0);
        // Starts at -1 so that an exit code that was never filled in cannot pass for success.
        int code = -1;
        // False means that the process has ended. This is read before Close, while the process
        // object is still in use.
        EXPECT_FALSE(encoder->process->GetExitCode(&code)) << "ended before Finish returned";
        EXPECT_EQ(0, code) << command;
        encoder->Close();
    }
}

TEST(VideoEncoderTools, RealEncodesThroughThePipe) {
    VELQ_REQUIRE_TOOL("ffprobe");
    TempDir dir;
    ClipSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    // Ten frames at 25 per second make 0.4 seconds.
    spec.seconds = kFrames / 25.0;
    spec.container = "yuv";
    spec.videoCodec = "rawvideo";
    const std::string clip = MakeClip(dir.path(), "frames", spec);
    ASSERT_FALSE(clip.empty());
    const std::string frames = ReadFile(clip);
    // Encode reads at fixed offsets up to 10 * 4608 = 46080 bytes, so a shorter clip would be read
    // past its end.
    ASSERT_EQ(static_cast<size_t>(kFrames * kFrameBytes), frames.size());

    // The mode setting and the pass count are set separately and have to agree: mode 3 goes with
    // two passes and mode 4 with three. The blanks in the output names test the quoting.
    const EncodeRun runs[] = {
        {"x264 one pass", 0, {}, 1, "h264", "one pass.264"},
        {"x264 two passes", 0, {{"overall.video.mode", "3"}}, 2, "h264", "two passes.264"},
        {"x264 three passes", 0, {{"overall.video.mode", "4"}}, 3, "h264", "three passes.264"},
        {"x264 quality", 0, {{"overall.video.mode", "1"}}, 1, "h264", "quality.264"},
        {"x264 custom settings", 0,
         {{"videoenc.x264.preset", "0"}, {"videoenc.x264.profile", "0"}, {"videoenc.x264.allpart", "true"}}, 1,
         "h264", "custom.264"},
        {"vpxenc one pass", 5, {}, 1, "vp8", "one pass.webm"},
        {"vpxenc two passes", 5, {{"overall.video.mode", "3"}, {"overall.video.bufSize", "400"}}, 2, "vp8",
         "two passes.webm"},
    };
    for (const EncodeRun& run : runs) {
        SCOPED_TRACE(run.name);
        if (!ToolAvailable(run.encoderType == 0 ? "x264" : "vpxenc")) {
            // A missing tool fails the test but does not stop it, so the runs of the other encoder
            // still take place.
            ADD_FAILURE() << "needs " << (run.encoderType == 0 ? "x264" : "vpxenc");
            continue;
        }
        const std::string output = dir.file(run.outputName);
        Encode(run, dir, frames, output);
        EXPECT_EQ(std::string(run.codec) + ",64,48," + std::to_string(kFrames), ProbeVideo(output));
    }
}

// Every long option the builders write, with the table options switched on,
// is one the installed tool lists in its help.
std::vector<std::string> LongOptions(const std::string& command) {
    std::vector<std::string> names;
    // A name runs from the dashes to the next blank or equals sign, so " --fps=25/1" gives
    // "--fps". Short options such as "-p" are passed over.
    for (size_t at = command.find(" --"); at != std::string::npos; at = command.find(" --", at + 1)) {
        size_t end = command.find_first_of(" =", at + 1);
        names.push_back(command.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    }
    return names;
}

// The option stands in the help as a whole name, not as the start of a longer one.
bool Lists(const std::string& help, const std::string& name) {
    for (size_t at = help.find(name); at != std::string::npos; at = help.find(name, at + 1)) {
        // At the very end of the help a blank stands in for the next character, so a name in last
        // place still counts.
        const char next = at + name.size() < help.size() ? help[at + name.size()] : ' ';
        // A match inside a longer name does not end the search: "--pass" is refused within
        // "--passlogfile" but may still be found further on. The cast is needed because isalnum is
        // undefined for negative values.
        if (!std::isalnum(static_cast<unsigned char>(next)) && next != '-') return true;
    }
    return false;
}

TEST(VideoEncoderTools, EveryOptionIsOneTheInstalledToolKnows) {
    struct Tool {
        int encoderType;
        const char* program;
        const char* help;
        std::vector<Setting> settings;
    } tools[] = {
        {0, "x264", "--fullhelp",
         {{"videoenc.x264.preset", "0"}, {"videoenc.x264.pictiming", "true"}, {"videoenc.x264.fullrange", "true"},
          {"videoenc.x264.aud", "true"}, {"videoenc.x264.no_chroma_me", "true"}, {"videoenc.x264.nd", "true"},
          {"videoenc.x264.constrained", "true"}, {"videoenc.x264.opengop", "true"}, {"videoenc.x264.tune", "1"},
          {"videoenc.x264.nalhrd", "1"}, {"videoenc.x264.mbtree", "false"}, {"videoenc.x264.cabac", "false"},
          {"videoenc.x264.overscan", "1"}, {"videoenc.x264.colorprim", "bt709"}, {"videoenc.x264.profile", "0"},
          {"videoenc.x264.allpart", "true"}, {"videofilter.deint.mode", "0"}, {"overall.video.mode", "4"},
          {"videoenc.x264.spsid", "1"}, {"videoenc.x264.level", "31"}, {"overall.video.maxrate", "2000"}}},
        {5, "vpxenc", "--help",
         {{"videoenc.vpxenc.autoAltRef", "true"}, {"videoenc.vpxenc.errorResilient", "true"},
          {"videoenc.vpxenc.minq", "4"}, {"videoenc.vpxenc.maxq", "50"}, {"videoenc.vpxenc.keyint", "100"},
          {"videoenc.vpxenc.lagFrames", "10"}, {"videoenc.vpxenc.sharpness", "2"}, {"videoenc.vpxenc.nr", "1"},
          {"videoenc.vpxenc.arnrMaxFrames", "5"}, {"videoenc.vpxenc.arnrStrength", "3"},
          {"videoenc.vpxenc.boost", "4"}, {"videoenc.vpxenc.profile", "1"}, {"overall.video.mode", "3"},
          {"overall.video.bufSize", "1000"}}},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.program);
        if (!ToolAvailable(tool.program)) {
            ADD_FAILURE() << "needs " << tool.program;
            continue;
        }
        const std::string help = RunProgram({tool.program, tool.help}, true).output;
        LoadDefaults();
        Apply(tool.settings);
        Scene scene;
        scene.job.format.fieldOrder = 't';
        // Together with mode 3, two passes bring --pass and --fpf into the vpxenc command, so they
        // are checked as well.
        scene.job.passes = 2;
        auto encoder = MakeEncoder(tool.encoderType);
        scene.Attach(*encoder);
        ASSERT_TRUE(encoder->Prepare(&scene.job));
        for (const std::string& name : LongOptions(encoder->GetCommandLine())) {
            // x264 still takes these two but no longer lists them; the custom-settings encode above runs them.
            if (name == "--weightb" || name == "--mixed-refs") continue;
            EXPECT_TRUE(Lists(help, name)) << name;
        }
    }
}

}  // namespace
