// The stream scan on real mediainfo and MPlayer runs: every field the probes
// fill, checked against what ffprobe reads from the same clip, and a clear
// error for files that hold no media.
#include "core/engine/codec_queries.h"
#include "core/host/core_strings.h"
#include "core/files/file_types.h"
#include "core/job/task_scan.h"
#include "sources/media_identify.h"
#include "sources/media_info.h"
#include "sources/scan_probes_install.h"
#include "tests/core/host_recorder.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// ffprobe's fields as "format.duration", "format.tags.title", "streams.stream.0.width", ...
std::map<std::string, std::string> FfprobeFields(const std::string& path) {
    // The flat writer prints one key=value line per field, with the full dotted path as the key,
    // so the fields can be looked up by name. The error log level keeps the banner quiet.
    ProgramResult probe = RunProgram(
        {"ffprobe", "-v", "error", "-show_entries",
         "format=duration,bit_rate,format_name:format_tags=title,artist,album,genre,date,track,comment:"
         "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,field_order,"
         "display_aspect_ratio",
         "-of", "flat", path});
    std::map<std::string, std::string> fields;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the first equals sign leaves any later one inside the value, so a tag text
        // such as "a=b" stays whole.
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        // Texts are printed in quotes and numbers bare, so the outer pair is removed only when it
        // is there. Escapes inside a text are not undone, so the tags compared with this map
        // should need none.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        fields[line.substr(0, equals)] = value;
    }
    return fields;
}

// A codec or format name without case, blanks and dashes: "AC-3" is ffprobe's "ac3".
std::string Plain(const std::string& name) {
    // The cast to unsigned char is needed because tolower is undefined for a negative char.
    std::string out;
    for (char c : name)
        if (c != '-' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// True only when ffmpeg exits with 0. The output path comes as the last of the caller's arguments.
// Without -nostdin and -y, ffmpeg could stop to read the terminal or to ask before overwriting a
// file.
bool Make(const std::vector<std::string>& ffmpegArguments) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), ffmpegArguments.begin(), ffmpegArguments.end());
    return RunProgram(argv).exitCode == 0;
}

// One generated clip with the names each tool gives it. The container is compared exactly, while
// ffprobeFormat only has to occur in ffprobe's format name, which can be a list of several. A null
// audioCodec means the names agree once Plain has been applied to the task's.
struct Fixture {
    const char* name;
    std::vector<std::string> arguments;  // ffmpeg's, before the output name
    const char* container;               // what mediainfo names it
    const char* ffprobeFormat;           // what ffprobe names it
    const char* audioCodec;              // mediainfo's name of ffprobe's codec, when they differ
};

// Puts real scan probes, loaded program texts and a recorder of host events around each test, then
// removes them again, because all three are reached through global functions.
class MediaProbesTools : public SourceTest {
protected:
    void SetUp() override {
        // The base class is set up first and torn down last, so what is installed here exists only
        // within the base's own lifetime.
        SourceTest::SetUp();
        InstallScanProbes();
        ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
        SetHostCallback(HostRecorder::Callback);
    }
    void TearDown() override {
        // The callback is removed while host_ still exists. The members are destroyed after
        // TearDown, and a later event must not find the callback in place.
        SetHostCallback(nullptr);
        CoreStrings().Destroy();
        // An empty set replaces the installed probes, so later tests in the same program do not
        // inherit them.
        SetScanProbes({});
        SourceTest::TearDown();
    }
    TempDir dir_;
    HostRecorder host_;
};

// Compares a scanned task with an independent ffprobe run on the same file. A failed ASSERT leaves
// only this function: the caller goes on to its next statement, although the test is marked as
// failed.
void ExpectMatchesFfprobe(const Task& task, const std::string& path, const Fixture& fixture) {
    std::map<std::string, std::string> f = FfprobeFields(path);
    ASSERT_FALSE(f.empty()) << "ffprobe reads " << path;
    // ffprobe prints seconds and the task holds milliseconds, so 2.023 is compared as 2023, with
    // 60 ms allowed either way.
    EXPECT_NEAR(std::atof(f["format.duration"].c_str()) * 1000, task.duration, 60);
    // The margin is a tenth of the task's own bitrate. A task that found none has a margin of 0
    // and fails against a real rate.
    EXPECT_NEAR(std::atof(f["format.bit_rate"].c_str()), task.bitrate, 0.1 * task.bitrate);
    EXPECT_STREQ(fixture.container, task.container.str());
    EXPECT_NE(std::string::npos, f["format.format_name"].find(fixture.ffprobeFormat)) << f["format.format_name"];

    // ffprobe numbers all streams in one sequence while the task keeps two lists, so each list
    // needs its own position.
    size_t videos = 0, audios = 0;
    // count looks a key up without adding it, so the loop ends at the first stream number ffprobe
    // did not print. The f[...] lookups inside do add missing keys as empty text, which atoi reads
    // as 0.
    for (int i = 0; f.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string s = "streams.stream." + std::to_string(i) + ".";
        if (f[s + "codec_type"] == "video") {
            ASSERT_LT(videos, task.videoStreams.size());
            const VideoStreamInfo& v = task.videoStreams[videos++];
            EXPECT_EQ(std::atoi(f[s + "width"].c_str()), v.width);
            EXPECT_EQ(std::atoi(f[s + "height"].c_str()), v.height);
            // The rates are compared as text, so the task's fraction must be reduced as ffprobe's
            // is: 25/1 matches and 50/2 would not.
            EXPECT_EQ(f[s + "r_frame_rate"], std::to_string(v.fpsNum) + "/" + std::to_string(v.fpsDen));
            EXPECT_EQ(f[s + "display_aspect_ratio"], std::to_string(v.darNum) + ":" + std::to_string(v.darDen));
            const std::string order = f[s + "field_order"];
            // Only tt and bb count as interlaced here; any other order, or none at all, expects
            // 'p'.
            const char scan = order == "tt" ? 't' : order == "bb" ? 'b' : 'p';
            EXPECT_EQ(scan, v.scanMode) << order;
            EXPECT_GT(v.duration, 0);
            EXPECT_TRUE(*v.format.str());
        } else if (f[s + "codec_type"] == "audio") {
            ASSERT_LT(audios, task.audioStreams.size());
            const AudioStreamInfo& a = task.audioStreams[audios];
            // Audio is counted apart from video: in two.mkv the streams 1 and 2 are audio tracks,
            // and their ids must be 0 and 1.
            EXPECT_EQ(static_cast<int32_t>(audios), a.id) << "the player's track number";
            ++audios;
            EXPECT_EQ(std::atoi(f[s + "sample_rate"].c_str()), a.sampleRate);
            EXPECT_EQ(std::atoi(f[s + "channels"].c_str()), a.channels);
            // A name given by the fixture goes through Plain like the task's, while ffprobe's own
            // name is used as printed, since it is already plain.
            EXPECT_EQ(fixture.audioCodec ? Plain(fixture.audioCodec) : f[s + "codec_name"], Plain(a.codec.str()));
            EXPECT_GT(a.duration, 0);
            // With several tracks the player describes only the one it picked, so a format tag can
            // be demanded only of a single track.
            if (task.audioStreams.size() == 1) {
                EXPECT_NE(0, a.formatTag);
            }
        }
    }
    // The loop finds streams the task lacks; these counts find streams the task has beyond
    // ffprobe's.
    EXPECT_EQ(videos, task.videoStreams.size());
    EXPECT_EQ(audios, task.audioStreams.size());
    EXPECT_GT(videos + audios, 0u);
}

TEST_F(MediaProbesTools, ScannedFieldsMatchFfprobe) {
    VELQ_REQUIRE_TOOL("mediainfo");
    VELQ_REQUIRE_TOOL("mplayer");
    // The two tones differ in rate, and -ac:a:1 makes only the second stereo, so tracks that were
    // swapped or merged would show in the comparison.
    const std::vector<std::string> twoTracks = {
        "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
        "sine=duration=2:sample_rate=44100", "-f", "lavfi", "-i", "sine=f=880:duration=2:sample_rate=48000",
        "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-c:a", "libvorbis", "-ac:a:1", "2",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ger"};
    // The sine source has one channel, so aformat widens it to 5.1 to give a clip with six
    // channels and no video.
    const std::vector<std::string> surround = {"-f", "lavfi", "-i", "sine=duration=2:sample_rate=48000",
                                               "-af", "aformat=channel_layouts=5.1", "-c:a", "ac3", "-b:a", "384k"};
    // The interlaced coding flags together with -top 1 give a top-field-first clip, the case that
    // expects scan mode 't'.
    const std::vector<std::string> interlaced = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                                                 "-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1",
                                                 "-b:v", "2M"};
    const Fixture fixtures[] = {
        {"two.mkv", twoTracks, "Matroska", "matroska", nullptr},
        {"surround.ac3", surround, "AC-3", "ac3", nullptr},
        {"interlaced.mpg", interlaced, "MPEG-PS", "mpeg", nullptr},
    };
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string path = dir_.file(fixture.name);
        std::vector<std::string> arguments = fixture.arguments;
        // ffmpeg applies output options to the file name that follows them, so the path has to
        // come last.
        arguments.push_back(path);
        ASSERT_TRUE(Make(arguments));
        Task* task = Queue(path.c_str(), 0);
        ASSERT_EQ(0, ScanTask(task, false));
        EXPECT_TRUE(task->flags & TaskHasStreams);
        EXPECT_EQ(TaskError::None, task->error);
        ExpectMatchesFfprobe(*task, path, fixture);
    }
}

TEST_F(MediaProbesTools, AudioFileTagsMatchFfprobe) {
    VELQ_REQUIRE_TOOL("mediainfo");
    VELQ_REQUIRE_TOOL("mplayer");
    const std::string path = dir_.file("tags.mp3");
    ASSERT_TRUE(Make({"-f", "lavfi", "-i", "sine=duration=3", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k",
                      "-id3v2_version", "3", "-metadata", "title=Song", "-metadata", "artist=Singer", "-metadata",
                      "album=Record", "-metadata", "genre=Rock", "-metadata", "date=2019", "-metadata", "track=7",
                      "-metadata", "comment=Nice", path}));
    Task* task = Queue(path.c_str(), 0);
    ASSERT_EQ(0, ScanTask(task, false));
    // The arguments stay empty because the clip already exists and only the names are read. The
    // codec name is needed here: mediainfo says "MPEG Audio" where ffprobe says "mp3".
    ExpectMatchesFfprobe(*task, path, {"tags.mp3", {}, "MPEG Audio", "mp3", "MPEG Audio"});
    std::map<std::string, std::string> f = FfprobeFields(path);
    EXPECT_TRUE(task->flags & TaskHasTags);
    EXPECT_EQ(f["format.tags.title"], task->title.str());
    EXPECT_EQ(f["format.tags.artist"], task->artist.str());
    EXPECT_EQ(f["format.tags.album"], task->album.str());
    EXPECT_EQ(f["format.tags.genre"], task->genre.str());
    EXPECT_EQ(f["format.tags.comment"], task->comment.str());
    EXPECT_EQ(std::atoi(f["format.tags.date"].c_str()), task->year);
    EXPECT_EQ(std::atoi(f["format.tags.track"].c_str()), task->trackNumber);
    // Single category bits are tested, so other media flags may be set without failing the test.
    EXPECT_EQ(0, task->mediaFlags & CategoryVideo);
    EXPECT_NE(0, task->mediaFlags & CategoryAudio);
}

TEST_F(MediaProbesTools, FilesWithoutMediaGiveAClearError) {
    VELQ_REQUIRE_TOOL("mediainfo");
    VELQ_REQUIRE_TOOL("mplayer");
    const std::string whole = dir_.file("whole.mp4");
    ASSERT_TRUE(Make({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v", "libx264", whole}));
    // An unfinished download: the index at the end of the file is missing.
    const std::string truncated = dir_.file("truncated.mp4");
    std::string bytes = ReadFile(whole);
    ASSERT_TRUE(WriteFile(truncated, bytes.substr(0, bytes.size() / 2)));
    const std::string empty = dir_.file("empty.mkv");
    ASSERT_TRUE(WriteFile(empty, ""));
    // The name says film and the content is plain text, so a scan that went by the extension would
    // be caught.
    const std::string text = dir_.file("notes.avi");
    ASSERT_TRUE(WriteFile(text, "These are the notes of a meeting, not a film.\n"));

    // The paths are references to the strings above, which outlive this array.
    struct Case {
        const std::string& path;
        const char* message;
    } cases[] = {{empty, " is empty"}, {text, "No audio or video stream can be read from "},
                 {truncated, "No audio or video stream can be read from "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Without this, a line logged for an earlier file could be found again in this round.
        host_.Clear();
        Task* task = Queue(c.path.c_str(), 0);
        EXPECT_EQ(-1, ScanTask(task, false));
        EXPECT_FALSE(task->flags & TaskHasStreams);
        EXPECT_EQ(TaskError::NoStreams, task->error);
        bool told = false;
        // One and the same line has to hold both the reason and the path.
        for (const std::string& line : host_.Texts(HostEvent::LogLine))
            told = told || (line.find(c.message) != std::string::npos && line.find(c.path) != std::string::npos);
        EXPECT_TRUE(told) << "the log says why";
    }
}

TEST_F(MediaProbesTools, MissingAndHangingToolsFail) {
    VELQ_REQUIRE_TOOL("mediainfo");
    const std::string path = dir_.file("clip.mkv");
    ASSERT_TRUE(Make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libvorbis", path}));
    // A stand-in that never ends: real tools hang only on inputs a test cannot make.
    const std::string hanging = dir_.file("hanging-fake-tool");
    // The two lines give the player's reader something to keep. With exec, sleep takes the shell's
    // place, so ending the started process ends the sleep too.
    ASSERT_TRUE(WriteFile(hanging, "#!/bin/sh\necho 'ID_AUDIO_ID=0'\necho 'ID_AUDIO_NCH=2'\nexec sleep 30\n"));
    ASSERT_EQ(0, chmod(hanging.c_str(), 0755));

    // This one task goes through every failing probe first, so the single audio stream expected
    // later also shows that none of them added an entry.
    Task* task = Queue(path.c_str(), 0);
    CMediaInfo missing;
    missing.toolPath = dir_.file("no-such-mediainfo");
    EXPECT_FALSE(missing.FillTaskFromMediaInfo(task));
    EXPECT_FALSE(missing.GetInfoText(path.c_str()));
    CMP4Info mp4;
    mp4.toolPath = dir_.file("no-such-mp4info");
    EXPECT_FALSE(mp4.Probe(1, task)) << "a missing tool is a failure, not a success";

    CMediaInfo slow;
    slow.toolPath = hanging;
    // 300 ms against a sleep of 30 s, so only the timeout can end the run.
    slow.timeoutMs = 300;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.FillTaskFromMediaInfo(task));
    // The player's program is found through a preference, unlike the two classes above, which have
    // a toolPath.
    SetPrefString("videosrc.mplayer.path", hanging.c_str());
    EXPECT_TRUE(IdentifyMedia(task, false, 300)) << "what a player that does not end printed is kept";
    // Two runs of 300 ms each fit easily, even on a slow machine, while waiting out a single sleep
    // would take 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(1u, task->audioStreams.size());
    EXPECT_EQ(2, task->audioStreams[0].channels);

    SetPrefString("videosrc.mplayer.path", dir_.file("no-such-mplayer").c_str());
    Task* unstarted = Queue(path.c_str(), 0);
    EXPECT_FALSE(IdentifyMedia(unstarted, false));
    EXPECT_TRUE(unstarted->audioStreams.empty());
}

TEST_F(MediaProbesTools, MediaInfoTextReport) {
    VELQ_REQUIRE_TOOL("mediainfo");
    const std::string path = dir_.file("clip.mkv");
    ASSERT_TRUE(Make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libvorbis", path}));
    Task* task = Queue(path.c_str(), 0);
    // The first argument chooses the probe: 0 gives mediainfo's report and 2 gives null below. The
    // null check must stop the test before strstr reads the pointer.
    const char* report = GetMediaInfoText(0, 0, task);
    ASSERT_NE(nullptr, report);
    EXPECT_NE(nullptr, std::strstr(report, "Matroska"));
    EXPECT_NE(nullptr, std::strstr(report, "Vorbis"));
    EXPECT_EQ(nullptr, GetMediaInfoText(2, 0, task)) << "the probe that finds nothing reports nothing";
}

}  // namespace
