// The steps after encoding on real tools: mkvmerge joins elementary streams
// made by the test, flvmeta and AtomicParsley work on real files, and tags
// with quotes and backslashes reach the files exactly.
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/output/mux_step.h"
#include "core/output/post_tools.h"
#include "core/job/task_control.h"
#include "tests/core/host_recorder.h"
#include "tests/encoders/muxer_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Adds to MuxerTest what steps on real tools need: loaded message strings, a recorder for host
// events, and a task that is tied to the job and already encoding. The helpers make one-stream
// clips and look at results through ffprobe, so a test judges the file itself and not just a
// return value.
class MuxStepToolsTest : public MuxerTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        MuxerTest::SetUp();
        ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
        SetHostCallback(HostRecorder::Callback);
        task.job = &job;
        // A failed step moves the task to Error, so tests that go on after a failure set this
        // state again.
        task.state = TaskState::Encoding;
    }
    void TearDown() override {
        // The task lets go of the job before the fixture's members are destroyed, and the callback
        // is taken away so that no later event is sent to the recorder.
        task.job = nullptr;
        SetHostCallback(nullptr);
        CoreStrings().Destroy();
    }
    // A clip holds either video or audio, never both, and codec goes to whichever it is. If the
    // clip can't be made, the failure is recorded but the empty path is still returned, so the
    // caller carries on with it.
    std::string Clip(const std::string& name, bool video, const std::string& container, const std::string& codec) {
        ClipSpec spec;
        spec.video = video;
        spec.audio = !video;
        spec.container = container;
        (video ? spec.videoCodec : spec.audioCodec) = codec;
        std::string path = MakeClip(dir.path(), name, spec);
        EXPECT_NE("", path) << name;
        return path;
    }
    // The file's streams by codec name, as ffprobe sees them.
    static std::string Codecs(const std::string& path) {
        // Without the csv section prefix each stream is one bare line in file order, such as
        // "h264" and then "mp3".
        return RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path})
            .output;
    }
    static std::string Tag(const std::string& path, const std::string& name) {
        ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=" + name, "-of",
                                      "default=nw=1:nk=1", path});
        // Cuts the trailing newlines. For a tag that is absent and prints nothing,
        // find_last_not_of gives npos, npos + 1 wraps to 0, and the result is an empty string.
        return r.output.substr(0, r.output.find_last_not_of('\n') + 1);
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : host.Texts(HostEvent::LogLine))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Files in the test folder whose names hold the text.
    std::vector<std::string> FilesWith(const std::string& text) const {
        // Looks at the folder itself and not below it. Tests use it to show that no working file
        // was left beside the result.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(text) != std::string::npos) found.push_back(entry.path());
        return found;
    }
    HostRecorder host;
};

struct JoinCase {
    int muxer;
    const char* tool;
    const char* output;
    const char* audio;  // container and encoder of the audio stream
    const char* audioCodec;
    const char* codecs;  // ffprobe's view of the output
};

TEST_F(MuxStepToolsTest, MuxListIsJoinedIntoANewOutput) {
    const JoinCase cases[] = {
        {MuxerMatroska, "mkvmerge", "out.mkv", "mp3", "libmp3lame", "h264\nmp3\n"},
        {MuxerFfmpeg, "ffmpeg", "out.mp4", "aac", "aac", "h264\naac\n"},
    };
    const std::string video = Clip("video", true, "264", "libx264");
    for (const JoinCase& c : cases) {
        if (!ToolAvailable(c.tool)) {
            // Recorded without ending the test, so the other multiplexer still gets its turn.
            ADD_FAILURE() << "needs " << c.tool;
            continue;
        }
        auto muxer = Make(c.muxer);
        // The job holds a plain pointer while the local variable owns the muxer, so it must be set
        // anew in each pass.
        job.muxer = muxer.get();
        task.job = &job;
        ASSERT_EQ(0, AddMuxStream(&task, MuxStreamVideo, video, 0));
        const std::string audio = Clip(std::string("audio.") + c.audio, false, c.audio, c.audioCodec);
        ASSERT_EQ(0, AddMuxStream(&task, MuxStreamAudio, audio, 0));
        const std::string output = dir.file(c.output);
        // The output exists already with text in it, so the codec check below passes only if the
        // join really replaced it.
        ASSERT_TRUE(WriteFile(output, "an earlier output"));
        // Drops the events of the previous pass; otherwise the count of command lines below would
        // be 2 in the second one.
        host.Clear();

        EXPECT_EQ(0, MuxTask(&task, output)) << c.tool << "\n" << muxer->commandText;

        EXPECT_EQ(c.codecs, Codecs(output)) << c.tool;
        EXPECT_NEAR(2.0, ProbeClip(output).seconds, 0.3) << c.tool;
        ASSERT_EQ(1u, host.Texts(HostEvent::CommandLine).size()) << c.tool;
        EXPECT_EQ(muxer->commandText, host.Texts(HostEvent::CommandLine)[0]);
        EXPECT_EQ(TaskError::None, task.error);
        // Empties the list for the next muxer. Left filled, the second pass would add its two
        // streams behind the first two and join four.
        for (MuxStreamEntry& entry : job.muxStreams) entry = MuxStreamEntry{};
    }
}

TEST_F(MuxStepToolsTest, FailedMuxIsAnErrorAndNeverWritesOverAnInput) {
    VELQ_REQUIRE_TOOL("mkvmerge");
    auto muxer = Make(MuxerMatroska);
    job.muxer = muxer.get();
    const std::string video = Clip("video", true, "264", "libx264");
    // The input's bytes before the call, to show that naming it as the output as well leaves it
    // unchanged.
    const std::string before = ReadFile(video);
    ASSERT_EQ(0, AddMuxStream(&task, MuxStreamVideo, video, 0));

    EXPECT_EQ(-1, MuxTask(&task, video));
    EXPECT_EQ(before, ReadFile(video));
    EXPECT_EQ(TaskError::Multiplexing, task.error);

    // The first failure left its error and state behind. Both are cleared so that the checks below
    // see what the second failure sets.
    task.state = TaskState::Encoding;
    SetTaskError(TaskError::None, &task);
    // Now the output name is fine and the input is what's missing.
    job.muxStreams[0].path = dir.file("missing.264");
    EXPECT_EQ(-1, MuxTask(&task, dir.file("out.mkv")));
    EXPECT_EQ(TaskError::Multiplexing, task.error);
    EXPECT_EQ(TaskState::Error, task.state);
    EXPECT_TRUE(Logged(CoreStrings().GetString("ERROR_MUX")));
}

TEST_F(MuxStepToolsTest, MissingMultiplexerProgramsAreReported) {
    SetPrefString("muxer.matroska.path", dir.file("no-such-mkvmerge").c_str());
    auto muxer = Make(MuxerMatroska);
    job.muxer = muxer.get();
    ASSERT_EQ(0, AddMuxStream(&task, MuxStreamVideo, dir.file("v.264"), 0));
    EXPECT_EQ(-1, MuxTask(&task, dir.file("out.mkv")));

    // mp4creator is not packaged here: the remultiplexer numbered 6 is missing.
    InstallMuxerFactory();
    ASSERT_EQ(0, CreateMuxerTable());
    SetPrefInt("overall.container.remuxer", MuxerMp4Creator);
    // Asked at run time because a machine may have the program after all. The remux is then left
    // out and just one error message is expected.
    const bool absent = !GetMuxer(MuxerMp4Creator)->IsInstalled();
    if (absent) {
        EXPECT_EQ(-1, RemuxTask(&task, dir.file("out.mkv")));
    }
    DestroyMuxerTable();
    // A missing program is reported to the host as a message while the task's own error stays
    // None, unlike a mux that ran and failed.
    const std::vector<std::string> errors = host.Texts(HostEvent::ErrorMessage);
    ASSERT_EQ(absent ? 2u : 1u, errors.size());
    EXPECT_EQ(CoreStrings().GetString("ERROR_MUXER"), errors[0]);
    EXPECT_EQ(TaskError::None, task.error);
}

TEST_F(MuxStepToolsTest, MuxListHoldsSixteenStreamsAndTypesUntypedOnesByFileType) {
    // Type 0 leaves the choice to the file name, and .srt makes it a subtitle. The console line
    // still shows the 0 that was passed in, not the type that was found.
    ASSERT_EQ(0, AddMuxStream(&task, 0, dir.file("subs.srt"), 7));
    EXPECT_EQ(MuxStreamSubtitle, job.muxStreams[0].type);
    EXPECT_EQ(7, job.muxStreams[0].value);
    ASSERT_EQ(1u, host.Texts(HostEvent::ConsoleText).size());
    EXPECT_EQ(dir.file("subs.srt") + " to be muxed into container as type 0.\n", host.Texts(HostEvent::ConsoleText)[0]);
    // Slot 0 is taken by the subtitle, so counting from 1 puts "15.mp3" into slot 15, the last of
    // sixteen.
    for (int i = 1; i < kMuxStreamCount; ++i)
        ASSERT_EQ(0, AddMuxStream(&task, 1, dir.file(std::to_string(i) + ".mp3"), 0));
    EXPECT_EQ(-1, AddMuxStream(&task, 1, dir.file("17.mp3"), 0));
    // The refused stream has not pushed out the one in the last slot.
    EXPECT_EQ(dir.file("15.mp3"), job.muxStreams[15].path);
    EXPECT_EQ(-1, AddMuxStream(&task, 1, "", 0));
}

TEST_F(MuxStepToolsTest, FlvMetadataIsAddedAndAFailureKeepsTheFile) {
    VELQ_REQUIRE_TOOL("flvmeta");
    const std::string flv = Clip("clip", true, "flv", "flv");
    // With this preference the step also writes the metadata as XML beside the clip, which is the
    // clip.xml read below.
    SetPrefInt("muxer.flvmdi.xml", 1);
    EXPECT_EQ(0, RunFlvMetadataTool(&task, flv));
    ProgramResult dump = RunProgram({"flvmeta", "-D", "-j", flv});
    EXPECT_NE(std::string::npos, dump.output.find("keyframes")) << dump.output;
    EXPECT_NEAR(2.0, ProbeClip(flv).seconds, 0.3);
    EXPECT_NE(std::string::npos, ReadFile(dir.file("clip.xml")).find("keyframes"));

    const std::string notFlv = dir.file("broken.flv");
    // A file the tool cannot parse must come through byte for byte, and the ".meta-" working file
    // must be gone.
    ASSERT_TRUE(WriteFile(notFlv, "not a video"));
    EXPECT_EQ(-1, RunFlvMetadataTool(&task, notFlv));
    EXPECT_EQ("not a video", ReadFile(notFlv));
    EXPECT_TRUE(FilesWith(".meta-").empty());
}

TEST_F(MuxStepToolsTest, AtomToolReplacesTheOutputOnlyWithWhatItWroteNow) {
    VELQ_REQUIRE_TOOL("AtomicParsley");
    const std::string m4a = Clip("song", false, "m4a", "aac");
    // These bytes are the reference for both refusals below: a -1 must go with an untouched file.
    const std::string original = ReadFile(m4a);
    const std::string settings = dir.file("atoms.ini");
    SetPrefString("muxer.atom.ini", settings.c_str());

    // No changes asked: the tool writes nothing, and nothing is replaced.
    ASSERT_TRUE(WriteFile(settings, "# nothing\n"));
    EXPECT_EQ(-1, RunAtomTool(m4a, ""));
    EXPECT_EQ(original, ReadFile(m4a));
    EXPECT_TRUE(FilesWith("_atom").empty());

    // A stale "_atom" file of an earlier run is never taken for the tool's output.
    ASSERT_TRUE(WriteFile(settings, "--title\r\n  Atom Title\n"));
    ASSERT_TRUE(WriteFile(m4a + "_atom", "stale"));
    EXPECT_EQ(-1, RunAtomTool(m4a, ""));
    EXPECT_EQ(original, ReadFile(m4a));
    EXPECT_EQ("stale", ReadFile(m4a + "_atom"));
    // The step fails while this file is there and leaves it alone, so the test has to remove it.
    // The same call then succeeds, which shows that the old file was the only obstacle.
    std::filesystem::remove(m4a + "_atom");

    EXPECT_EQ(0, RunAtomTool(m4a, ""));
    EXPECT_EQ("Atom Title", Tag(m4a, "title"));
    EXPECT_TRUE(FilesWith("_atom").empty());
    EXPECT_NEAR(2.0, ProbeClip(m4a).seconds, 0.3);
}

TEST_F(MuxStepToolsTest, TagValuesReachTheFilesExactly) {
    VELQ_REQUIRE_TOOL("AtomicParsley");
    // The characters most easily lost when a command line is quoted. Once the C++ escapes are
    // resolved, the title has two quotes and one final backslash, and the artist has one backslash
    // inside and two at the end.
    const std::string title = "Say \"hi\" \\";  // a quote inside and a backslash at the end
    const std::string artist = "back\\slash\\\\";
    task.flags |= TaskHasTags;
    SetString(&task.title, title.c_str());
    SetString(&task.artist, artist.c_str());
    task.year = 2024;
    for (const auto& [container, codec] : {std::pair{"m4a", "aac"}, std::pair{"mp3", "libmp3lame"},
                                           std::pair{"flac", "flac"}}) {
        const std::string file = Clip(std::string("tagged.") + container, false, container, codec);
        EXPECT_EQ(0, WriteTags(file, &task)) << container;
        EXPECT_EQ(title, Tag(file, "title")) << container;
        EXPECT_EQ(artist, Tag(file, "artist")) << container;
        // Searched for the year and not compared whole, so a container may hold a fuller date.
        EXPECT_NE(std::string::npos, Tag(file, "date").find("2024")) << container;
        EXPECT_NEAR(2.0, ProbeClip(file).seconds, 0.3) << container;
    }
    EXPECT_TRUE(FilesWith(".tags-").empty());
    EXPECT_EQ(TaskError::None, task.error);
}

TEST_F(MuxStepToolsTest, TagsThatCannotBeWrittenAreAnError) {
    task.flags |= TaskHasTags;
    SetString(&task.title, "t");
    // A plain text file cannot take tags, and with tags requested that is a Tagging error, not a
    // silent pass.
    ASSERT_TRUE(WriteFile(dir.file("notes.txt"), "text"));
    EXPECT_EQ(-1, WriteTags(dir.file("notes.txt"), &task));
    EXPECT_EQ(TaskError::Tagging, task.error);

    // A damaged audio file: the writer fails and the file is left as it was.
    task.state = TaskState::Encoding;
    SetTaskError(TaskError::None, &task);
    ASSERT_TRUE(WriteFile(dir.file("broken.mp3"), "not audio"));
    EXPECT_EQ(-1, WriteTags(dir.file("broken.mp3"), &task));
    EXPECT_EQ(TaskError::Tagging, task.error);
    EXPECT_EQ("not audio", ReadFile(dir.file("broken.mp3")));

    // Without TaskHasTags there is nothing to write, so the same text file that failed above now
    // gives 0.
    Task untagged;
    EXPECT_EQ(0, WriteTags(dir.file("notes.txt"), &untagged));
}

}  // namespace
