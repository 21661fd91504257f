// Every tool of the codec definition file, run on the command line its entry
// builds: fed a WAV header and samples as the audio job feeds them, its
// output must decode, carry the tags and stand where the output name says.
#include "core/job/audio_encoder.h"
#include "core/tools/child_process.h"
#include "core/tools/codec_defs.h"
#include "core/tools/encoder.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/media/wav_header.h"
#include "kzcommon/file_utils.h"
#include "tests/core/audio_job_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// Runs each configured tool for real and checks what it leaves on disk. The fixture queues a
// tagged one-second clip, Build turns a definition entry into a command line, and Encode pipes a
// WAV header and samples into the process and returns the output name. The parameterised tests
// probe that output with ffprobe and query the tool's version, while a separate test makes a VCD
// image from a program stream. Names and command lines both depend on the tool currently placed in
// the job, so that has to be set before either is built.
class Encoder : public CAudioEncoder {
public:
    explicit Encoder(const char* toolName) { name = toolName; }
};

// The extension given here is what makes DestFile end in "bin" while job.muxer points at this
// object.
class VcdMuxer : public CMuxer {
public:
    VcdMuxer() { name = "VCD"; }
    const char* GetName() override { return "VCD"; }
    std::string GetOutputExtension(TranscodeJob*) override { return "bin"; }
};

struct ProbeFacts {
    std::string codec;
    std::string title;
};

// The first stream's codec and the title tag, wherever the container keeps it.
ProbeFacts Probe(const std::string& path) {
    ProbeFacts facts;
    // With nw=1 ffprobe leaves out the section wrappers, so each fact comes as one key=value line
    // and a tag's key is prefixed with TAG.
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                  "stream=codec_name:stream_tags=title:format_tags=title", "-of", "default=nw=1",
                                  path});
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // Containers differ in the case of tag names, such as TITLE and title, so the match uses a
        // lowered copy while the value is cut from the original line and keeps its case.
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // The two prefixes are 11 and 10 characters long. The first codec printed is kept, but a
        // later title replaces an earlier one.
        if (lower.starts_with("codec_name=") && facts.codec.empty()) facts.codec = line.substr(11);
        if (lower.starts_with("tag:title=")) facts.title = line.substr(10);
    }
    return facts;
}

class CodecTools : public AudioJobFixture {
protected:
    void SetUp() override {
        // Quotes and blanks in the source name reach the output name and so the command line.
        std::string clip = MakeSineClip("My \"Clip\"");
        ASSERT_FALSE(clip.empty());
        QueueAudioJob(clip, 44100);
        // The double quotes test the quoting of the command line; the title is expected back with
        // single ones, as Say 'hi'.
        SetString(&task->title, "Say \"hi\"");
        SetString(&task->artist, "The Band");
        task->year = 2012;
        task->trackNumber = 3;
        task->flags |= TaskHasTags;
    }
    // Moves the document to the entry and then to its first child before the tool reads it, under
    // the lock because the position belongs to the shared document. The result is empty when the
    // entry is missing or has no children, which Encode reports as a failure.
    std::string Build(CEncoder& tool, const std::string& path) {
        CXML& doc = CodecDefs();
        CXMLLock lock(doc);
        std::string command;
        if (doc.goToKey(path.c_str()) && doc.goChild()) tool.BuildCommandLine(task, doc, command);
        return command;
    }

    // Runs the encoder's command as the audio job does: header (unless bare PCM), samples, end of input.
    std::string Encode(const char* toolName) {
        Encoder encoder(toolName);
        // The output name is read while the job knows its encoder. The pointer is cleared
        // afterwards because the encoder is a local and would be left dangling.
        job.audioEncoders[0] = &encoder;
        std::string command = Build(encoder, CodecEncoderPath(toolName));
        std::string output = GetVariable(task, &job, "DestFileAudio");
        job.audioEncoders[0] = nullptr;
        EXPECT_FALSE(command.empty()) << toolName;
        CChildProcess child(PipeStdin);
        if (!child.Run(command.c_str())) return "cannot start: " + command;
        WavHeader header;
        InitWavHeader(header, 44100, 2, 16, -1);
        // A tool that takes bare samples would encode the header as sound: 44 bytes are 11 frames
        // of 16-bit stereo.
        if (!(encoder.flags & RawPcm)) {
            EXPECT_EQ(44, child.Write(&header, 44));
        }
        EXPECT_EQ(static_cast<int>(samples.size()), child.Write(samples.data(), static_cast<int>(samples.size())));
        // A tool that reads its input to the end cannot finish before this, and the wait below
        // would run out its 60 seconds.
        child.CloseStdin();
        EXPECT_EQ(1, child.Wait(60000)) << command;
        // Starts as a failure value, so a status that is not filled in does not pass for success.
        int code = -1;
        child.GetExitCode(&code);
        EXPECT_EQ(0, code) << command;
        return output;
    }

};

struct ToolCase {
    const char* encoder;   // the entry's name
    const char* program;   // what must be installed
    const char* format;    // "overall.audio.format", for the FFmpeg entry
    const char* codec;     // what ffprobe must find
    const char* version;   // a word of the tool's version text
    bool tagsReadable;     // the container keeps tags that ffprobe reads back
};

// Joins the prepared task with one table row; both tests below run once for each row.
class CodecToolRun : public CodecTools, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(CodecToolRun, OutputDecodesWithItsTagsUnderItsName) {
    const ToolCase& c = GetParam();
    VELQ_REQUIRE_TOOL(c.program);
    VELQ_REQUIRE_TOOL("ffprobe");
    // The FFmpeg entry serves several formats, so the choice must stand before Encode builds the
    // command.
    if (c.format) ThePrefs().SetFromText("overall.audio.format", c.format);
    std::string output = Encode(c.encoder);
    // The extension is left open because it differs by tool; the folder and the quoted base name
    // are common to the cases.
    ASSERT_TRUE(output.starts_with(dir.path() + "/out/My \"Clip\".")) << output;
    ASSERT_TRUE(FileExist(output.c_str())) << output;
    ProbeFacts facts = Probe(output);
    EXPECT_EQ(c.codec, facts.codec) << output;
    // A row marked false drops only the title check; the codec and the single audio stream are
    // still required.
    if (c.tagsReadable) {
        EXPECT_EQ("Say 'hi'", facts.title) << output;
    }
    ClipFacts clip = ProbeClip(output);
    EXPECT_EQ(1, clip.audioStreams) << output;
    if (std::strcmp(c.codec, "musepack8") != 0) {  // ffprobe gives no duration for MusePack 8
        // The tolerance leaves room for padding: an MP3 frame of 1152 samples at 44100 Hz lasts 26
        // ms, so three extra frames still fit.
        EXPECT_NEAR(1.0, clip.seconds, 0.1) << output;
    }
    ThePrefs().Revert("overall.audio.format");
}

// The version query of the entry, with its markers as the audio encoders read them.
TEST_P(CodecToolRun, VersionQueryNamesTheTool) {
    const ToolCase& c = GetParam();
    VELQ_REQUIRE_TOOL(c.program);
    CXML& doc = CodecDefs();
    CXMLLock lock(doc);
    ASSERT_TRUE(doc.goToKey((CodecEncoderPath(c.encoder) + "/path").c_str()));
    // The path is copied out before the position moves on to verinfo, whose attributes are read
    // next.
    std::string path = GetXmlValueText(doc);
    ASSERT_TRUE(doc.goToKey((CodecEncoderPath(c.encoder) + "/verinfo").c_str()));
    std::string text = GetToolOutput(path.c_str(), doc.getAttribute("arg"), doc.getAttribute("begin"),
                                     doc.getAttribute("end"));
    EXPECT_NE(std::string::npos, text.find(c.version)) << text;
    // Catches text that was not cut down to the version, such as a whole help page.
    EXPECT_LT(text.size(), 200u) << text;
}

// The encoder and format of a row must be a unique pair, since the test names are built from them.
const ToolCase kToolCases[] = {
    {"LAME", "lame", nullptr, "mp3", "LAME", true},
    {"Vorbis", "oggenc", nullptr, "vorbis", "oggenc", true},
    {"FLAC", "flac", nullptr, "flac", "flac", true},
    {"WavPack", "wavpack", nullptr, "wavpack", "wavpack", true},
    {"Speex", "speexenc", nullptr, "speex", "speexenc", true},
    {"MusePack", "mpcenc", nullptr, "musepack8", "MPC Encoder", true},
    {"TwoLAME", "twolame", nullptr, "mp2", "TwoLAME", false},
    {"Opus", "opusenc", nullptr, "opus", "opusenc", true},
    {"FFmpeg", "ffmpeg", "MP3", "mp3", "ffmpeg version", true},
    {"FFmpeg", "ffmpeg", "AC-3", "ac3", "ffmpeg version", false},
    {"FFmpeg", "ffmpeg", "LC-AAC", "aac", "ffmpeg version", false},
    {"FFmpeg", "ffmpeg", "MP2", "mp2", "ffmpeg version", false},
    {"FFmpeg", "ffmpeg", "ALAC", "alac", "ffmpeg version", true},
    {"FFmpeg", "ffmpeg", "PCM", "pcm_s16le", "ffmpeg version", true},
    {"FFmpeg", "ffmpeg", "ADPCM", "adpcm_ms", "ffmpeg version", true},
    {"TTA", "ffmpeg", nullptr, "tta", "ffmpeg version", false},
    {"ADPCM", "ffmpeg", nullptr, "adpcm_ms", "ffmpeg version", true},
};

// Test names allow no punctuation, so FFmpeg with LC-AAC becomes FFmpegLCAAC.
std::string CaseName(const ::testing::TestParamInfo<ToolCase>& info) {
    std::string name = std::string(info.param.encoder) + (info.param.format ? info.param.format : "");
    name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }),
               name.end());
    return name;
}

INSTANTIATE_TEST_SUITE_P(Entries, CodecToolRun, ::testing::ValuesIn(kToolCases), CaseName);

TEST_F(CodecTools, VcdImageFromTheProgramStream) {
    VELQ_REQUIRE_TOOL("vcdimager");
    VELQ_REQUIRE_TOOL("ffmpeg");
    VcdMuxer muxer;
    job.muxer = &muxer;
    job.videoEnabled = true;
    job.phase = JobNaming;
    const std::string stream = GetVariable(task, &job, "TempFile") + ".mpg";
    // The pal-vcd target writes an MPEG program stream, and 352x288 at 25 frames a second is
    // already the PAL VCD picture, so nothing needs scaling.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=352x288:rate=25:duration=1", "-f", "lavfi", "-i", "sine=duration=1",
                             "-target", "pal-vcd", stream})
                     .exitCode);
    std::string command = Build(muxer, CodecMuxerPath("VCD"));
    std::string output = GetVariable(task, &job, "DestFile");
    EXPECT_EQ(dir.path() + "/out/My \"Clip\".bin", output);
    int code = -1;
    ASSERT_TRUE(RunAndWait(command.c_str(), nullptr, NoStdHandles, &code, 60000)) << command;
    EXPECT_EQ(0, code) << command;
    // A second of VCD is 75 raw sectors of 2352 bytes, 176400 in all, so a smaller image than this
    // cannot hold the whole stream.
    EXPECT_GT(GetFileBytes(output.c_str()), 100000) << command;
    // The cue sheet adds to the full image name, so it ends in .bin.cue.
    EXPECT_TRUE(FileExist((output + ".cue").c_str())) << command;
    job.muxer = nullptr;
}

}  // namespace
