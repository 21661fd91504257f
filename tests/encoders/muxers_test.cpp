// The multiplexer families side by side: container rules per type, format
// lists, the command texts of every family, and that runs report the tool's
// outcome.
#include "platform/command_line.h"
#include "tests/encoders/muxer_fixture.h"
#include "tests/support/temp_dir.h"

#include <vector>

namespace {

// One row per multiplexer and job shape: the container the job asks for, whether
// it has video, the video format, and what the multiplexer answers.
struct ContainerCase {
    int type;
    uint32_t container;
    bool video;
    // Decides the Matroska answer: for container 5 with video, format 0 gives encoder container 2
    // and format 3 gives 1.
    uint32_t videoFormat;
    // Has no leading dot. The video flag can change it: MP4Box answers container 3 with mp4 when
    // there is video and m4a when there is none.
    const char* extension;
    // The expected result of GetEncoderContainer, a separate answer from the job's own container:
    // mp4creator turns 5 into 1 but keeps 2, 3 and 4.
    int encoderContainer;
};

TEST_F(MuxerTest, ContainerRulesForEveryFormat) {
    const ContainerCase cases[] = {
        {0, 11, true, 1, "f4v", 1},  {0, 13, true, 1, "3gp", 1},  {0, 14, true, 1, "3g2", 1},
        {0, 15, true, 1, "mov", 1},  {0, 3, true, 1, "mp4", 1},   {0, 3, false, 1, "m4a", 1},
        {0, 2, true, 1, "mp4", 2},   {1, 17, true, 1, "webm", 1}, {1, 5, true, 0, "mkv", 2},
        {1, 5, false, 2, "mka", 2},  {1, 5, true, 3, "mkv", 1},   {2, 9, true, 1, "m2ts", 1},
        {2, 8, true, 1, "ts", 1},    {3, 2, true, 1, "avi", 0},   {5, 22, true, 1, "pmp", 2},
        {6, 3, true, 1, "mp4", 3},   {6, 4, false, 1, "m4a", 4},  {6, 2, true, 1, "mp4", 2},
        {6, 5, true, 1, "mp4", 1},   {7, 6, true, 1, "bin", 0},
    };
    for (const ContainerCase& c : cases) {
        auto muxer = Make(c.type);
        // One job serves all rows, so each row sets all three fields the table varies and nothing
        // carries over from the row before.
        job.container = c.container;
        job.videoEnabled = c.video;
        job.videoFormat = c.videoFormat;
        EXPECT_EQ(c.extension, muxer->GetOutputExtension(&job)) << c.type << " container " << c.container;
        EXPECT_EQ(c.encoderContainer, muxer->GetEncoderContainer(&job)) << c.type << " container " << c.container;
    }
    // A null job is allowed for these calls and gets the multiplexer's fallback answer.
    EXPECT_EQ("mp4", Make(0)->GetOutputExtension(nullptr));
    EXPECT_EQ("mkv", Make(1)->GetOutputExtension(nullptr));
    EXPECT_EQ("mp4", Make(6)->GetOutputExtension(nullptr));
    EXPECT_EQ(1, Make(0)->GetEncoderContainer(nullptr));
}

// Asks by format name alone, with no job. The names are chosen to separate the families: FLAC is
// refused by MEncoder but taken by FFmpeg, Vorbis is taken by Matroska but refused by tsMuxeR.
TEST_F(MuxerTest, FormatListsAnswerByName) {
    EXPECT_TRUE(Make(MuxerMatroska)->IsFormatSupported("Vorbis"));
    EXPECT_FALSE(Make(MuxerMencoder)->IsFormatSupported("FLAC"));
    EXPECT_TRUE(Make(MuxerFfmpeg)->IsFormatSupported("FLAC"));
    EXPECT_FALSE(Make(MuxerVcd)->IsFormatSupported("MP3"));
    EXPECT_TRUE(Make(MuxerPmp)->IsFormatSupported("PMP"));
    EXPECT_FALSE(Make(MuxerTsMuxer)->IsFormatSupported("Vorbis"));
}

// An empty command text is how these multiplexers say that there is nothing to join, so a caller
// has to expect it. tsMuxeR and PMP produce a text even without any stream entry.
TEST_F(MuxerTest, EmptyMuxListGivesNoCommandExceptTsAndPmp) {
    for (int type : {0, 1, 3, 4, 6}) EXPECT_EQ("", Make(type)->BuildCommand(&job, "/o/x")) << type;
    EXPECT_NE("", Make(MuxerTsMuxer)->BuildCommand(&job, "/o/x.ts"));
    EXPECT_NE("", Make(MuxerPmp)->BuildCommand(&job, "/o/x.pmp"));
}

// The quoted path reads back as one argument, blanks and quotes included.
TEST_F(MuxerTest, PathsWithBlanksStayOneArgumentInEveryFamily) {
    const std::string video = "/my clips/a \"b\".264";
    const std::string audio = "/my clips/a b.mp3";
    const std::string output = "/my out/r e.mkv";
    Add(0, MuxStreamVideo, video);
    Add(1, MuxStreamAudio, audio);
    for (int type = 0; type < 7; ++type) {
        std::string command = Make(type)->BuildCommand(&job, output);
        // Splitting the text into arguments tests what the tool would receive, so a family may
        // quote in its own way as long as the path survives.
        std::vector<std::string> argv = CommandLineToArgv(command);
        // Looks for the path inside an argument, since some families attach text to it: MP4Box
        // appends #video and mp4creator puts -create= in front.
        auto has = [&](const std::string& want) {
            for (const std::string& a : argv)
                if (a.find(want) != std::string::npos) return true;
            return false;
        };
        if (type == MuxerTsMuxer) continue;  // its streams are named in the meta file
        EXPECT_TRUE(has(video)) << type << ": " << command;
        EXPECT_TRUE(has(audio)) << type << ": " << command;
        EXPECT_TRUE(has(output)) << type << ": " << command;
        // mkvmerge takes its output early, after -o; the other families checked here end their
        // command with it.
        if (type != MuxerMatroska) {
            EXPECT_EQ(output, argv.back()) << type << ": " << command;
        }
    }
}

// One exact command text with the preferences and stream entries that lead to it. The what field
// names the row when a comparison fails.
struct CommandCase {
    const char* what;
    int type;
    std::vector<std::pair<const char*, const char*>> settings;
    // An entry's position in the list becomes its slot in the job. Type 2 is video, 1 audio and 4
    // a subtitle.
    std::vector<std::pair<int, std::string>> entries;  // type, path
    uint32_t container;
    std::string audioFormat;
    std::string expected;
};

TEST_F(MuxerTest, CommandTexts) {
    // The folder without a trailing slash. The preference is set with one, so the MP4Box rows show
    // that the slash is dropped before the path is quoted.
    const std::string T = dir.path();
    const CommandCase cases[] = {
        {"mp4box sbr before the HE-AAC track, temp folder without its slash", 0, {},
         {{2, "/v/a.264"}, {1, "/v/a.aac"}}, 3, "HE-AAC",
         "\"mp4box\" -tmp \"" + T + "\" -add \"/v/a.264\"#video:fps=29.97:par=0:0 -sbr -add \"/v/a.aac\"#audio \"/o/r.mp4\""},
        {"mp4box 3gp, audio first, sbrx", 0, {{"overall.container.trackOrder", "1"}, {"muxer.mp4box.sbrx", "true"}},
         {{2, "/v/a.264"}, {1, "/v/a.aac"}}, 13, "HE-AAC V2",
         "\"mp4box\" -tmp \"" + T +
             "\" -3gp -sbrx -add \"/v/a.aac\"#audio -add \"/v/a.264\"#video:fps=29.97:par=0:0 \"/o/r.mp4\""},
        {"mkvmerge h264 at 29.97 with HE-AAC", 1, {},
         {{2, "/v/a.264"}, {1, "/v/a.aac"}}, 5, "HE-AAC",
         "\"mkvmerge\" -o \"/o/r.mp4\" --default-duration 0:29.97fps --aspect-ratio 0:4/3 -A -S \"/v/a.264\""
         " --aac-is-sbr 1 -D -S \"/v/a.aac\""},
        {"mkvmerge webm", 1, {}, {{2, "/v/a.ivf"}}, 17, "",
         "\"mkvmerge\" -o \"/o/r.mp4\" -w --aspect-ratio 0:4/3 -A -S \"/v/a.ivf\""},
        {"mkvmerge reversed audio tracks and a subtitle", 1, {{"overall.audio.reverseTracks", "true"}},
         {{1, "/v/1.mp3"}, {1, "/v/2.mp3"}, {4, "/v/s.srt"}}, 5, "MP3",
         "\"mkvmerge\" -o \"/o/r.mp4\" -D -S \"/v/2.mp3\" -D -S \"/v/1.mp3\" \"/v/s.srt\""},
        {"mencoder video only", 3, {}, {{2, "/v/a.264"}}, 2, "",
         "\"mencoder\" -ovc copy -fps 30000/1001 -ffourcc H264 \"/v/a.264\" -nosound -ofps 30000/1001 -o \"/o/r.mp4\""},
        {"ffmpeg maps the streams of each input's kind before the output", 4, {},
         {{2, "/v/a.264"}, {1, "/v/1.mp3"}, {1, "/v/2.mp3"}, {1, "/v/3.mp3"}}, 5, "MP3",
         "\"ffmpeg\" -r 30000/1001 -i \"/v/a.264\" -i \"/v/1.mp3\" -i \"/v/2.mp3\" -i \"/v/3.mp3\""
         " -map 0:v -map 1:a -map 2:a -map 3:a -c copy -aspect 1.33333 -y \"/o/r.mp4\""},
        {"mp4creator hints every track", 6, {{"muxer.mp4creator.hint", "true"}},
         {{2, "/v/a.264"}, {1, "/v/a.aac"}, {4, "/v/s.srt"}}, 3, "",
         "\"mp4creator\" -allow-avi-files -rate=29.97 -create=\"/v/a.264\" -hint=1 -create=\"/v/a.aac\" -hint=2"
         " -create=\"/v/s.srt\" -hint=3 \"/o/r.mp4\""},
        {"pmp", 5, {}, {{2, "/v/a.264"}, {1, "/v/a.mp3"}}, 22, "",
         "\"pmp_muxer\" -v \"/v/a.264\" -a \"/v/a.mp3\" -w 160 -h 120 -r 30000 -s 1001 -o \"/o/r.mp4\""},
    };
    // 30000/1001 is about 29.97, and each family writes it its own way: MP4Box as fps=29.97,
    // MEncoder and FFmpeg as the fraction, PMP as -r 30000 -s 1001. The fixture's 160 x 120
    // picture gives the 4/3 and 1.33333 aspects.
    job.format.fpsNum = 30000;
    job.format.fpsDen = 1001;
    for (const CommandCase& c : cases) {
        // Settings of the previous row must not leak into this one. The revert also covers the
        // temporary folder, so it is set again before the row's own settings.
        ThePrefs().RevertPreferences();
        SetPrefString("overall.task.tempdir", (dir.path() + "/").c_str());
        for (const auto& [key, value] : c.settings) ASSERT_TRUE(SetPrefFromText(key, value)) << key;
        // A fresh job for each row: with a shared one, a row with one entry would still carry the
        // extra streams of a longer row before it.
        TranscodeJob shaped;
        shaped.task = &task;
        // Job and task point at each other, so code that starts from either one finds this row's
        // job.
        task.job = &shaped;
        shaped.format = job.format;
        shaped.container = c.container;
        shaped.audioFormatText = c.audioFormat;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            shaped.muxStreams[i].type = c.entries[i].first;
            shaped.muxStreams[i].path = c.entries[i].second;
        }
        auto muxer = Make(c.type);
        EXPECT_EQ(c.expected, muxer->BuildCommand(&shaped, "/o/r.mp4")) << c.what;
        // The multiplexer also keeps the text it built, and it must equal the returned one.
        EXPECT_EQ(c.expected, muxer->commandText) << c.what;
    }
    // The last row's job no longer exists here, so the fixture's task must not go on pointing at
    // it.
    task.job = nullptr;
}

TEST_F(MuxerTest, RunReportsTheToolsOutcome) {
    // The file is never created. The entry is there only because an empty list gives no command;
    // the fake tools ignore their arguments, so their exit status alone decides the result.
    Add(0, MuxStreamVideo, dir.file("a.264"));
    auto mencoder = Make(MuxerMencoder);
    SetPrefString("videoenc.mencoder.path", FakeTool(dir, "fails", "exit 2").c_str());
    EXPECT_FALSE(mencoder->Run(&job, dir.file("r.avi")));
    // The same multiplexer object is kept while the preference changes, so the tool's path has to
    // be read anew for each run.
    SetPrefString("videoenc.mencoder.path", FakeTool(dir, "works", "exit 0").c_str());
    EXPECT_TRUE(mencoder->Run(&job, dir.file("r.avi")));
    SetPrefString("videoenc.mencoder.path", dir.file("missing").c_str());
    EXPECT_FALSE(mencoder->IsInstalled());
    EXPECT_FALSE(mencoder->Run(&job, dir.file("r.avi")));
    auto mkv = Make(MuxerMatroska);
    SetPrefString("muxer.matroska.path", FakeTool(dir, "warns", "exit 1").c_str());
    EXPECT_TRUE(mkv->Run(&job, dir.file("r.mkv"))) << "mkvmerge's warnings still write the file";
    // For mkvmerge, status 1 means warnings and 2 an error, so only the second makes the run fail.
    // For MEncoder, above, status 2 is a failure too.
    SetPrefString("muxer.matroska.path", FakeTool(dir, "breaks", "exit 2").c_str());
    EXPECT_FALSE(mkv->Run(&job, dir.file("r.mkv")));
    auto mp4box = Make(MuxerMp4Box);
    SetPrefString("muxer.mp4box.path", FakeTool(dir, "fails", "exit 2").c_str());
    // ExtractTrack reports failure as a negative number, unlike Run, which returns false.
    EXPECT_GT(0, mp4box->ExtractTrack(dir.file("a.mp4"), dir.file("a.aac"), 1));
    // Reuses the script written a few lines above: it has the same name in the same folder and
    // still exits with 2.
    SetPrefString("muxer.mp4creator.path", dir.file("fails").c_str());
    EXPECT_GT(0, Make(MuxerMp4Creator)->ExtractTrack(dir.file("a.mp4"), dir.file("a.aac"), 1));
}

}  // namespace

