// The preview's command lines, read from HostEvent::CommandLine with a player
// program that does not exist (so nothing starts), the player's own command
// line, the status figures, the crop-detect line parser and the external player.
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "gui/player_preview.h"
#include "gui/slave_player.h"
#include "platform/command_line.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text is held as a string of its own, so a test can compare it after the callback has
// returned.
struct SeenEvent {
    HostEvent event;
    std::string text;
};

// Guards g_events, so an event raised on another thread can be recorded while the test reads the
// list. It is not recursive: no code may hold it while calling something that raises an event.
std::mutex g_mutex;
std::vector<SeenEvent> g_events;

// The host callback the fixture installs. A zero first argument is recorded as empty text instead
// of being passed to HostText.
int32_t RecordEvent(int32_t event, intptr_t first, intptr_t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back({static_cast<HostEvent>(event), first ? HostText(first) : ""});
    return 0;
}

// Returns copies in order of arrival, so the caller can look at them without holding the lock.
std::vector<std::string> TextsOf(HostEvent kind) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> texts;
    for (const SeenEvent& e : g_events)
        if (e.event == kind) texts.push_back(e.text);
    return texts;
}

// Loads the real definitions and strings from the source tree and sets up a task whose source is a
// small text file. No player can start from the configured path, so the tests judge a preview by
// the events it raises before the start fails.
class PlayerPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
        ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
        // With this path StartPreview announces its command line and then fails, which is why
        // PreviewLine expects -1 by default.
        SetPrefString("videosrc.mplayer.path", (dir_.path() + "/no such player").c_str());
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_events.clear();
        }
        SetHostCallback(RecordEvent);
        // The blank and the quotes in the name make each command line test check the quoting as
        // well.
        source_ = dir_.file("my clip \"one\".avi");
        ASSERT_TRUE(WriteFile(source_, "not really a clip"));
        task_.source = OwnedText(source_.c_str());
        task_.flags |= TaskHasStreams;  // nothing to scan: the streams are the test's
        task_.duration = 3000;
    }
    // Events of later tests must not reach this recorder.
    void TearDown() override { SetHostCallback(nullptr); }

    // The command line StartPreview announced; "" when it announced none.
    std::string PreviewLine(uint32_t flags, const char* extra, int expected = -1) {
        {
            // The inner scope frees the lock before StartPreview runs. RecordEvent takes the same
            // mutex, so holding it any longer would block the preview on its own event.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_events.clear();
        }
        EXPECT_EQ(expected, StartPreview(&task_, nullptr, flags, extra, nullptr));
        // Should several lines be announced, the last one counts.
        std::vector<std::string> lines = TextsOf(HostEvent::CommandLine);
        return lines.empty() ? "" : lines.back();
    }

    TempDir dir_;
    std::string source_;
    Task task_;
};

TEST(SlavePlayerCommandLineTest, ExecutableAndLocationAreEachOneArgumentAndProxiesRewriteNetworkAddresses) {
    struct Case {
        const char* url;
        const char* proxy;
        const char* location;  // the argument the player gets
    } cases[] = {
        {"/media/a b.avi", "", "/media/a b.avi"},
        {"http://host/a.mp4", "http://proxy:3128", "http_proxy://proxy:3128/http://host/a.mp4"},
        {"ftp://host/a.mp4", "socks://proxy:1080", "http_proxy://proxy:1080/ftp://host/a.mp4"},
        {"HTTP://host/a.mp4", "http://proxy:3128", "HTTP://host/a.mp4"},
        {"http://host/a.mp4", "", "http://host/a.mp4"},
        {"http://host/a.mp4", "proxy:3128", "http://host/a.mp4"},
        {"rtsp://host/a", "http://proxy:3128", "rtsp://host/a"},
        {"-vo x11.avi", "", "./-vo x11.avi"},
        {"say \"hi\" -ao null\\", "", "say \"hi\" -ao null\\"},
    };
    for (const Case& c : cases) {
        // The built line is split again with CommandLineToArgv, so the check is on what the player
        // would receive and not on how it is quoted. The last row is the hard one: inner quotes
        // and a backslash right before the closing quote both have to come back unchanged.
        const std::string line = BuildPlayerCommandLine("/opt/m player/mplayer", " -vo null", c.url, c.proxy);
        const std::vector<std::string> argv = CommandLineToArgv(line);
        // The four options after the location are added to every line. The caller's options go in
        // between as given, with their own leading blank.
        const std::vector<std::string> expected = {"/opt/m player/mplayer", "-vo", "null", c.location,
                                                   "-nomsgcolor", "-quiet", "-slave", "-nolirc"};
        EXPECT_EQ(expected, argv) << line;
    }
    // Without options two blanks part the executable and the location.
    EXPECT_EQ("\"mplayer\"  \"a.avi\" -nomsgcolor -quiet -slave -nolirc", BuildPlayerCommandLine("mplayer", "", "a.avi", ""));
}

TEST_F(PlayerPreviewTest, PreviewCommandLinesFollowTheFlagsAndOptions) {
    // A filter the task's video chain holds, and two audio streams for "overall.decoding.aid".
    SetPrefInt("videofilter.rotate.flip", 1);
    task_.videoStreams.resize(1);
    task_.audioStreams.resize(2);
    // The ids differ from the positions 0 and 1. "-aid 9" for a preference of 1 therefore shows
    // that the preference is a position in the list while the player gets the id stored there.
    task_.audioStreams[0].id = 7;
    task_.audioStreams[1].id = 9;
    // The source has quotes in its name, so the text to search for needs the same escaping as the
    // command line.
    const std::string quotedSource = "\"" + EscapeInsideQuotes(source_) + "\"";

    SetPrefInt("overall.decoding.aid", 1);
    std::string plain = PreviewLine(0x10, nullptr);
    EXPECT_NE(std::string::npos, plain.find(" -gui")) << plain;
    EXPECT_NE(std::string::npos, plain.find("-vf-add flip")) << plain;
    EXPECT_NE(std::string::npos, plain.find("-aid 9")) << plain;
    // The flags' low part comes back as the colour key: 0x10 gives 16 here, and 0x8000020 gives 32
    // in the table below.
    EXPECT_NE(std::string::npos, plain.find(" -vo xv,x11, -zoom -colorkey 16 " + quotedSource)) << plain;
    std::vector<std::string> argv = CommandLineToArgv(plain);
    // Four fixed options follow the location, which makes it the fifth argument from the end.
    EXPECT_EQ(source_, argv[argv.size() - 5]);

    // Each row names text that must be in the line and text that must not. An extra "-vo" takes
    // the place of the configured output, so "-vo xv" must be gone. Extra options without one,
    // such as "-nokeepaspect", go in front of the output that the preference selects. The row with
    // 0x1000010 expects the task's filters to be left out.
    struct Case {
        uint32_t flags;
        const char* extra;
        int vo;
        bool filters;
        const char* present;
        const char* absent;
    } cases[] = {
        {0x10, "-vo null -ao null", 0, true, " -vo null -ao null -colorkey 16 ", " -vo xv"},
        {0x10, "-nokeepaspect", 2, true, " -nokeepaspect -vo x11 -zoom -colorkey 16 ", "-vo xv"},
        {0x10, nullptr, 6, true, " -vo null -colorkey 16", "-zoom"},
        {0x10, nullptr, 4, true, " -vo gl -colorkey 16", "-zoom"},
        {0x1000010, nullptr, 1, false, " -vo xv -colorkey 16", "-vf-add flip"},
        {0x8000020, nullptr, 5, true, " -vo sdl -colorkey 32", "-colorkey 16"},
    };
    for (const Case& c : cases) {
        // The preference keeps its value until it is set again, so every row sets its own.
        SetPrefInt("overall.preview.vo", c.vo);
        const std::string line = PreviewLine(c.flags, c.extra);
        EXPECT_NE(std::string::npos, line.find(c.present)) << line;
        EXPECT_EQ(std::string::npos, line.find(c.absent)) << line;
        EXPECT_EQ(c.filters, line.find("-vf-add flip") != std::string::npos) << line;
    }

    // An audio stream past the list: none is chosen.
    SetPrefInt("overall.decoding.aid", 5);
    std::string noAudio = PreviewLine(0x10, nullptr);
    EXPECT_EQ(std::string::npos, noAudio.find("-aid")) << noAudio;
}

// With 0x2000010 the preview plays the task's destination file instead of its source. The task
// still has a flip filter and an audio stream, so their absence from the line is due to the flag
// and not to an empty task.
TEST_F(PlayerPreviewTest, TheOutputFilePlaysWithoutFilterOrInputOptionsAndAMissingOneIsReported) {
    SetPrefInt("videofilter.rotate.flip", 1);
    task_.videoStreams.resize(1);
    task_.audioStreams.resize(1);
    task_.audioStreams[0].id = 7;

    task_.destFile = OwnedText(dir_.file("not made.mkv").c_str());
    // A destination that does not exist ends the attempt before a command line is announced. The
    // user gets an information message, not an error.
    EXPECT_EQ("", PreviewLine(0x2000010, nullptr));
    std::vector<std::string> infos = TextsOf(HostEvent::InfoMessage);
    ASSERT_EQ(1u, infos.size());
    // The expected text comes from the loaded string table, so the test does not depend on the
    // wording.
    EXPECT_EQ(CoreStrings().GetString("PREVIEW_TIP2"), infos[0]);

    const std::string output = dir_.file("made.mkv");
    // One byte is enough: the file has to exist, and nothing here decodes it.
    ASSERT_TRUE(WriteFile(output, "x"));
    task_.destFile = OwnedText(output.c_str());
    std::string line = PreviewLine(0x2000010, nullptr);
    EXPECT_NE(std::string::npos, line.find("\"" + output + "\"")) << line;
    EXPECT_EQ(std::string::npos, line.find("-vf-add")) << line;
    EXPECT_EQ(std::string::npos, line.find("-aid")) << line;
    EXPECT_EQ(std::string::npos, line.find(source_)) << line;
}

// These two preferences select the AviSynth source. The attempt stops with exactly one error
// message and without a command line.
TEST_F(PlayerPreviewTest, AnAviSynthPreviewReportsAviSynthMissing) {
    SetPrefInt("overall.video.autoSource", 1);
    SetPrefInt("overall.video.source", 2);
    EXPECT_EQ("", PreviewLine(0x10, nullptr));
    std::vector<std::string> errors = TextsOf(HostEvent::ErrorMessage);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(CoreStrings().GetString("PREVIEW_NO_AVISYNTH"), errors[0]);
}

// Missing inputs and commands without a running player all return -1.
TEST_F(PlayerPreviewTest, NothingStartsWithoutATaskOrAFile) {
    EXPECT_EQ(-1, StartPreview(nullptr, nullptr, 0x10, nullptr, nullptr));
    EXPECT_EQ(-1, PlayFile(dir_.file("missing.avi").c_str(), nullptr));
    EXPECT_EQ(-1, StartCropDetect(nullptr, nullptr, 16));
    // Checked after the three refused starts: each gave up before it announced a command line.
    EXPECT_TRUE(TextsOf(HostEvent::CommandLine).empty());
    // With no player running.
    EXPECT_EQ(-1, StopPlayerPreview());
    EXPECT_EQ(-1, TogglePreviewPause());
    EXPECT_EQ(-1, SendPreviewCommand("get_time_pos", nullptr));
}

// Figure 1 is 0 while nothing plays, and figures 6 and -1 are answered with -1. This relies on no
// earlier test having left a player running.
TEST(PreviewStatusTest, FiguresOfTheIdlePlayerAndThePercentage) {
    EXPECT_EQ(0, GetPreviewStatus(1));
    EXPECT_EQ(-1, GetPreviewStatus(6));
    EXPECT_EQ(-1, GetPreviewStatus(-1));
    // The percentage is cut, not rounded: 899 of 900 is 99.9 and gives 99. A length of 0 gives 0
    // instead of a division. In the last row position * 100 is far beyond 32 bits, so the product
    // needs a wider type to reach 95.
    struct Case {
        int32_t position;
        int32_t length;
        int percent;
    } cases[] = {{450, 900, 50}, {0, 0, 0}, {450, 0, 0}, {-450, 900, -50}, {899, 900, 99}, {2000000000, 2100000000, 95}};
    for (const Case& c : cases) EXPECT_EQ(c.percent, PercentPlayed(c.position, c.length)) << c.position << "/" << c.length;
}

// The rows depend on their order, because the detected rectangle is kept from one line to the
// next. The refused lines must still show 640:360:0:60 from the second row. The last row builds on
// that too: "320:x:4" sets the width to 320 and x to 4, while the unreadable height stays 360 and
// the absent y stays 60.
TEST(CropDetectParseTest, TheRectangleComesFromTheCropLineAndTheLineIsNotEchoed) {
    GetCropResult(nullptr, true);
    struct Case {
        const char* line;
        int handled;
        DetectedCrop after;
    } cases[] = {
        {"[CROP] Crop area: X: 8..711  Y: 0..575  (-vf crop=704:576:8:0).", 1, {704, 576, 8, 0}},
        {"[CROP] Crop area: X: 0..639  Y: 60..419  (-vf crop=640:360:0:60).", 1, {640, 360, 0, 60}},
        // No closing ")." or no "-vf crop=": unchanged, and the line goes to the console.
        {"[CROP] Crop area: X: 0..1  Y: 0..1  (-vf crop=2:2:0:0)", 0, {640, 360, 0, 60}},
        {"[CROP] Crop area: X: 0..1  Y: 0..1  (-vf kill=2:2:0:0).", 0, {640, 360, 0, 60}},
        {"ANS_LENGTH=3.00", 0, {640, 360, 0, 60}},
        // Fields without a number keep their values.
        {"[CROP] Crop area: X: 0..1  Y: 0..1  (-vf crop=320:x:4).", 1, {320, 360, 4, 60}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handled, ParseCropDetectOutput(0, HostArg(c.line))) << c.line;
        // A new object for each row, so the values compared are those GetCropResult fills in now.
        DetectedCrop r;
        GetCropResult(&r, false);
        EXPECT_EQ(c.after.width, r.width) << c.line;
        EXPECT_EQ(c.after.height, r.height) << c.line;
        EXPECT_EQ(c.after.x, r.x) << c.line;
        EXPECT_EQ(c.after.y, r.y) << c.line;
    }
    // State changes are not acted on while the detection runs.
    EXPECT_EQ(1, ParseCropDetectOutput(1, 0));
}

TEST_F(PlayerPreviewTest, TheExternalPlayerGetsTheFileAsOneArgumentWithoutAShell) {
    // A script stands in for the user's player: it writes its arguments, one a line.
    const std::string fake = dir_.file("fake player");
    // The script has this path between single quotes, so it must not contain one itself.
    const std::string seen = dir_.file("seen.txt");
    ASSERT_TRUE(WriteFile(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + seen + "'\n"));
    ASSERT_EQ(0, chmod(fake.c_str(), 0755));
    // From here StartPreview hands the file to the program named in the next preference instead of
    // the built-in player.
    SetPrefInt("overall.preview.extPlayer", 1);
    SetPrefString("overall.preview.extPlayerPath", fake.c_str());

    EXPECT_EQ(0, StartPreview(&task_, nullptr, 0x10, nullptr, nullptr));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for content and not just for the file: the script's redirection creates the file empty
    // before the first argument is written.
    while (ReadFile(seen).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Exactly one line means one argument. A name split at its blank would give two lines, and a
    // shell would have removed the quotes.
    EXPECT_EQ(source_ + "\n", ReadFile(seen));
    // The external player is started without a CommandLine event.
    EXPECT_TRUE(TextsOf(HostEvent::CommandLine).empty());

    // A player that cannot start is a failure.
    SetPrefString("overall.preview.extPlayerPath", dir_.file("no such player").c_str());
    EXPECT_EQ(-1, StartPreview(&task_, nullptr, 0x10, nullptr, nullptr));
    // The file exists, so this failure comes from the player and shows that PlayFile uses the
    // external one too.
    EXPECT_EQ(-1, PlayFile(source_.c_str(), nullptr));
}

}  // namespace
