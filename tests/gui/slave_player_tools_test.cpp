// The slave-mode player with the real MPlayer (-vo null -ao null) on clips made
// with ffmpeg: length and position, pause and seek, stop and the end of the
// media, the media's kinds, bad input, silent inputs, refused commands, and
// the crop detection of the preview functions.
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/run/option_services.h"
#include "core/tasks/task.h"
#include "gui/player_preview.h"
#include "gui/slave_player.h"
#include "tests/gui/live_children.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Guards both lists, since the hooks may be called from another thread than the one that runs the
// test.
std::mutex g_mutex;
std::vector<intptr_t> g_states;        // the hook's state changes, in order
std::vector<std::string> g_console;    // ConsoleText the host got

// The state values the tests expect are 1 for playing, 2 for paused, 3 for stopping and 0 for
// closed. Other event kinds are ignored.
int RecordHook(int32_t kind, intptr_t value) {
    if (kind == static_cast<int32_t>(SlavePlayerEvent::StateChanged)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_states.push_back(value);
    }
    return 0;
}

int32_t RecordHostEvent(int32_t event, intptr_t first, intptr_t) {
    if (static_cast<HostEvent>(event) == HostEvent::ConsoleText && first) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_console.push_back(HostText(first));
    }
    return 0;
}

// The caller's hook of a preview: records the state changes, answers the start with 1.
int PreviewHookAnsweringTheStart(int32_t kind, intptr_t value) {
    RecordHook(kind, value);
    // Gives 1 only for the change to playing; the preview test expects StartPreview to hand that 1
    // back.
    return kind == static_cast<int32_t>(SlavePlayerEvent::StateChanged) && value == 1 ? 1 : 0;
}

std::vector<intptr_t> States() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_states;
}

// Polls every 20 ms on a clock that doesn't jump. The condition is tried before the deadline is
// looked at, so it is tested at least once, even with a timeout of 0.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SlavePlayerToolsTest : public ::testing::Test {
protected:
    // The clips are made once for all tests, as each needs a run of ffmpeg. Without the tools this
    // returns early and leaves folder_ null and the clip names empty; SetUp checks for the tools
    // before anything uses them.
    static void SetUpTestSuite() {
        if (!ToolAvailable("mplayer") || !ToolAvailable("ffmpeg")) return;
        folder_ = new TempDir;
        ClipSpec spec;
        spec.audio = true;
        spec.width = 160;
        spec.height = 120;
        spec.seconds = 3;
        spec.container = "avi";
        spec.videoCodec = "mpeg4";  // key frames every 12 frames, so seeks land where asked
        spec.audioCodec = "mp2";
        clip_ = MakeClip(folder_->path(), "clip", spec);
        // Reuses the specification with only the length changed, so the short clip differs from
        // the long one in nothing else.
        spec.seconds = 1;
        shortClip_ = MakeClip(folder_->path(), "short", spec);
        ClipSpec wav;
        wav.video = false;
        wav.audio = true;
        wav.seconds = 1;
        wav.container = "wav";
        wav_ = MakeClip(folder_->path(), "tone", wav);
        ClipSpec silent;
        silent.seconds = 1;
        silent.container = "avi";
        silent.videoCodec = "mpeg4";
        videoOnly_ = MakeClip(folder_->path(), "picture", silent);
    }
    static void TearDownTestSuite() {
        // folder_ is still null when the tools were absent, and deleting null does nothing.
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        VELQ_REQUIRE_TOOL("mplayer");
        VELQ_REQUIRE_TOOL("ffmpeg");
        ASSERT_FALSE(clip_.empty());
        ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
        {
            // The lists are global and still hold what the test before recorded, so they are
            // emptied before the recorders are connected.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_states.clear();
            g_console.clear();
        }
        SetHostCallback(RecordHostEvent);
        player_.SetExecutable("mplayer");
        player_.SetOptions(" -vo null -ao null");
        player_.SetEventHook(RecordHook);
    }
    // The player is stopped while its hook is still set, and the hooks go afterwards. The child
    // process may take a moment to vanish, hence the wait of up to 3 seconds; a leftover would
    // also spoil the LiveChildren checks of the next test.
    void TearDown() override {
        player_.Stop();
        player_.SetEventHook(nullptr);
        SetHostCallback(nullptr);
        EXPECT_TRUE(WaitUntil([] { return LiveChildren().empty(); }, 3000)) << "a player was left running";
    }

    CSlavePlayer player_;
    TempDir home_;  // MPlayer writes ~/.mplayer
    static TempDir* folder_;
    static std::string clip_, shortClip_, wav_, videoOnly_;
};

TempDir* SlavePlayerToolsTest::folder_ = nullptr;
std::string SlavePlayerToolsTest::clip_, SlavePlayerToolsTest::shortClip_, SlavePlayerToolsTest::wav_,
    SlavePlayerToolsTest::videoOnly_;

TEST_F(SlavePlayerToolsTest, PlayLearnsTheLengthAndThePositionRises) {
    ASSERT_TRUE(player_.Play(clip_, 0));
    EXPECT_EQ(SlavePlayerState::Playing, player_.state());
    EXPECT_EQ(3000, player_.lengthMs());
    EXPECT_TRUE(player_.hasVideo());
    EXPECT_TRUE(player_.hasAudio());
    ASSERT_TRUE(WaitUntil([&] { return player_.GetPosition() >= 300; }, 5000));
    // The position is read again after it passed 300 ms, and must then grow by more than 200 ms,
    // so a position that jumps once and then stands still fails.
    const int32_t first = player_.GetPosition();
    EXPECT_TRUE(WaitUntil([&] { return player_.GetPosition() > first + 200; }, 5000));
    EXPECT_LE(player_.GetPosition(), 3000);
}

TEST_F(SlavePlayerToolsTest, PauseHoldsThePositionAndASeekWhilePausedStaysPausedAtTheTarget) {
    ASSERT_TRUE(player_.Play(clip_, 0));
    ASSERT_TRUE(WaitUntil([&] { return player_.GetPosition() >= 200; }, 5000));
    // Pause is a toggle that returns the state it led to: 2 for paused, 1 for playing again, and
    // -1 when no player runs.
    EXPECT_EQ(2, player_.Pause());
    std::string before, after, paused;
    // Both positions are MPlayer's own answers, so the comparison shows that the playback itself
    // stands still, not just the value GetPosition gives. At normal speed 700 ms would change the
    // answer clearly.
    ASSERT_TRUE(player_.SendCommand("get_time_pos", &before));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(player_.SendCommand("get_time_pos", &after));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after);

    // Mode 2 is an absolute position in seconds, mode 0 is relative to the current one and mode 1
    // is a percentage, as in MPlayer's seek command.
    ASSERT_TRUE(player_.Seek(2.0, 2));
    EXPECT_EQ(SlavePlayerState::Paused, player_.state());
    EXPECT_NEAR(2000, player_.GetPosition(), 500);  // the key frame at or after the target
    // Asked of MPlayer as well, since the state kept in player_ could say paused while the seek
    // had set the film going again.
    ASSERT_TRUE(player_.SendCommand("get_property pause", &paused));
    EXPECT_EQ("yes", paused);

    EXPECT_EQ(1, player_.Pause());
    EXPECT_EQ(SlavePlayerState::Playing, player_.state());
    // Just the two toggles are listed. Play adds no entry of its own, and the seek while paused
    // must not add one either.
    EXPECT_EQ((std::vector<intptr_t>{2, 1}), States());
}

TEST_F(SlavePlayerToolsTest, SeeksThatAreNotFiniteAreRefusedAndHugeOnesClamped) {
    ASSERT_TRUE(player_.Play(clip_, 0));
    // NaN and infinity can't be brought into a range that makes sense, so they are refused, as is
    // the unknown mode 3. A finite value is accepted however large: -1e300 ends at the start of
    // the clip and playback goes on.
    EXPECT_FALSE(player_.Seek(std::numeric_limits<double>::quiet_NaN(), 2));
    EXPECT_FALSE(player_.Seek(std::numeric_limits<double>::infinity(), 0));
    EXPECT_FALSE(player_.Seek(1.0, 3));
    EXPECT_TRUE(player_.Seek(-1e300, 0));
    EXPECT_EQ(SlavePlayerState::Playing, player_.state());
    EXPECT_LE(player_.GetPosition(), 3000);
    // Past the end: the media ends.
    EXPECT_TRUE(player_.Seek(1e300, 1));
    EXPECT_TRUE(WaitUntil([&] { return player_.state() == SlavePlayerState::Idle; }, 5000));
}

TEST_F(SlavePlayerToolsTest, StopReportsStoppingThenClosedAndLeavesNoPlayer) {
    // Before the first Play there is nothing to stop or pause, and both calls say so with -1.
    EXPECT_EQ(-1, player_.Stop());
    EXPECT_EQ(-1, player_.Pause());
    ASSERT_TRUE(player_.Play(clip_, 0));
    EXPECT_EQ(2, player_.Pause());
    EXPECT_EQ(0, player_.Stop());
    EXPECT_EQ(SlavePlayerState::Idle, player_.state());
    EXPECT_EQ(-1, player_.GetPosition());
    // 2 is the pause, 3 the stopping and 0 the close. The stop must work from the paused state and
    // report each step once.
    EXPECT_EQ((std::vector<intptr_t>{2, 3, 0}), States());
    EXPECT_TRUE(LiveChildren().empty());
    // Nothing is written once the player has gone.
    EXPECT_EQ(-1, player_.Pause());
    EXPECT_FALSE(player_.SendCommand("get_time_pos", nullptr));
}

TEST_F(SlavePlayerToolsTest, TheEndOfTheMediaReportsStoppingThenClosed) {
    ASSERT_TRUE(player_.Play(shortClip_, 0));
    ASSERT_TRUE(WaitUntil([&] { return player_.state() == SlavePlayerState::Idle; }, 10000));
    EXPECT_EQ((std::vector<intptr_t>{3, 0}), States());
    EXPECT_EQ(-1, player_.GetPosition());
    // The length outlives the player, unlike the position, which is -1 as soon as the player has
    // gone.
    EXPECT_EQ(1000, player_.lengthMs());
}

TEST_F(SlavePlayerToolsTest, TheMediaKindsAreTakenFromThePlayersReport) {
    struct Case {
        const std::string* file;
        bool video;
        bool audio;
    } cases[] = {{&wav_, false, true}, {&videoOnly_, true, false}, {&shortClip_, true, true}};
    // The same player object goes through all the files, so a flag left over from the file before
    // would show: the sound-only file comes first, and the picture-only file after it must report
    // no audio.
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file->empty());
        ASSERT_TRUE(player_.Play(*c.file, 0)) << *c.file;
        EXPECT_EQ(c.video, player_.hasVideo()) << *c.file;
        EXPECT_EQ(c.audio, player_.hasAudio()) << *c.file;
        player_.Stop();
    }
}

// Covers a file that is absent, one that is empty, one that is no media, and a good clip with an
// option MPlayer doesn't know. Each must fail well before the start-up time limit and leave the
// object idle and ready for the next try.
TEST_F(SlavePlayerToolsTest, BadInputFailsSoonAndLeavesNoChild) {
    const std::string empty = folder_->file("empty.avi");
    const std::string text = folder_->file("notes.avi");
    ASSERT_TRUE(WriteFile(empty, ""));
    ASSERT_TRUE(WriteFile(text, "This is not a film.\nIt has two lines.\n"));
    struct Case {
        std::string file;
        const char* options;
    } cases[] = {
        {folder_->file("missing.avi"), " -vo null -ao null"},
        {empty, " -vo null -ao null"},
        {text, " -vo null -ao null"},
        {clip_, " -vo null -ao null -no-such-option"},
    };
    for (const Case& c : cases) {
        player_.SetOptions(c.options);
        const auto start = Clock::now();
        EXPECT_FALSE(player_.Play(c.file, 0)) << c.file << c.options;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.file << c.options;
        EXPECT_EQ(SlavePlayerState::Idle, player_.state());
        EXPECT_TRUE(WaitUntil([] { return LiveChildren().empty(); }, 2000)) << c.file << c.options;
    }
    // A start that failed was never playing, so the hook must not hear of a stop or a close.
    EXPECT_TRUE(States().empty());
}

TEST_F(SlavePlayerToolsTest, InputsThatNeverAnswerEndWithinTheBound) {
    const std::string fifo = folder_->file("no writer.fifo");
    // Opening a named pipe for reading blocks until somebody opens it for writing, which nobody
    // does here. The space in its name also checks that the path reaches the player in one piece.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A server that takes the connection and never answers.
    int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    // The port is left 0, so the system picks a free one, and getsockname below reads which one it
    // was. It comes in network byte order, hence ntohs for the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(0, bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    // accept is never called. The kernel completes the connection from the backlog by itself, so
    // the player connects and then waits for an answer that doesn't come.
    ASSERT_EQ(0, listen(server, 4));
    ASSERT_EQ(0, getsockname(server, reinterpret_cast<sockaddr*>(&address), &size));
    const std::string silentUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/clip.avi";
    for (const std::string& input : {fifo, silentUrl}) {
        const auto start = Clock::now();
        EXPECT_FALSE(player_.Play(input, 0)) << input;
        // The extra 5 seconds leave room for ending the stuck process after the start-up limit has
        // passed.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kPlayTimeoutMs + 5000)) << input;
        EXPECT_TRUE(WaitUntil([] { return LiveChildren().empty(); }, 2000)) << input;
    }
    close(server);
}

TEST_F(SlavePlayerToolsTest, AStopRacingThePlayersEndLeavesOneCleanEnd) {
    for (int round = 0; round < 8; ++round) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_states.clear();
        }
        ASSERT_TRUE(player_.Play(shortClip_, 0));
        // The waits run from 700 ms to 700 + 60*7 = 1120 ms on a clip of one second, so the stops
        // fall before, around and after its natural end. Whichever side wins, the hook must see
        // one 3 and one 0, not two of each.
        std::this_thread::sleep_for(std::chrono::milliseconds(700 + 60 * round));
        player_.Stop();
        ASSERT_TRUE(WaitUntil([&] { return player_.state() == SlavePlayerState::Idle; }, 5000));
        EXPECT_EQ((std::vector<intptr_t>{3, 0}), States()) << "round " << round;
        EXPECT_EQ(-1, player_.GetPosition());
    }
}

TEST_F(SlavePlayerToolsTest, RefusedCommandsNeverReachThePlayer) {
    ASSERT_TRUE(player_.Play(clip_, 0));
    std::vector<std::string> made;
    // The refused word is tried in other cases, after spaces, behind pausing prefixes and after a
    // line break or a zero byte. The last string needs its length given, 12 + 1 + 12 = 25, because
    // a plain literal would end at the zero byte and lose the %s that is replaced below.
    const std::vector<std::string> refused = {
        "run touch %s", "RUN touch %s", "pausing_keep run touch %s", "  run touch %s", "pausing Run touch %s",
        "get_time_pos\nrun touch %s", "get_time_pos\rrun touch %s", std::string("get_time_pos\0run touch %s", 25)};
    for (size_t i = 0; i < refused.size(); ++i) {
        const std::string file = folder_->file("made" + std::to_string(i));
        std::string command = refused[i];
        // Each command gets a file name of its own, so a file that does appear tells which command
        // got through.
        command.replace(command.find("%s"), 2, file);
        made.push_back(file);
        EXPECT_FALSE(player_.SendCommand(command, nullptr)) << i;
    }
    // The player has read everything sent before the answer to this.
    std::string answer;
    // This answer has to arrive before the files are looked for; without it a command still
    // waiting in the pipe could create its file after the check.
    ASSERT_TRUE(player_.SendCommand("get_time_length", &answer));
    EXPECT_EQ("3.00", answer);
    // access gives 0 when the file exists, so any other result means that the command was not run.
    for (const std::string& file : made) EXPECT_NE(0, access(file.c_str(), F_OK)) << file;
}

TEST_F(SlavePlayerToolsTest, CropDetectionFindsTheLetterboxAndKeepsItsLinesOffTheConsole) {
    // testsrc 640x360 padded to 640x480: 60 black rows above and below.
    const std::string letterbox = folder_->file("letterbox.avi");
    // The padded picture is 60 + 360 + 60 = 480 rows high, so the crop to be found is 640x360 at x
    // 0, y 60.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=640x360:rate=25:duration=2", "-vf", "pad=640:480:0:60", "-c:v", "mpeg4",
                             letterbox})
                     .exitCode);
    SetPrefInt("overall.preview.vo", 6);
    Task task;
    task.source = OwnedText(letterbox.c_str());
    task.flags |= TaskHasStreams;
    for (int run = 0; run < 20; ++run) {
        ASSERT_EQ(0, StartCropDetect(&task, nullptr, 16)) << run;
        DetectedCrop crop;
        // The rectangle stays from one detection to the next: the first proves it, the others
        // only start and end.
        if (run == 0) {
            const bool found = WaitUntil(
                [&] {
                    // With false the result is only read and the detection goes on. The first
                    // frames may give no rectangle or another one, so it is read again until it is
                    // right or 10 seconds are over.
                    GetCropResult(&crop, false);
                    return crop.width == 640 && crop.height == 360 && crop.x == 0 && crop.y == 60;
                },
                10000);
            EXPECT_TRUE(found) << crop.width << "x" << crop.height << "+" << crop.x << "+" << crop.y;
        }
        // With true the detection is ended as well, and the player must be idle on return, because
        // the next round starts a new one at once.
        GetCropResult(&crop, true);
        EXPECT_EQ(SlavePlayerState::Idle, ThePlayer().state());
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Without this check the loop below would also pass if no console text had reached the host at
    // all.
    EXPECT_FALSE(g_console.empty());
    for (const std::string& line : g_console) EXPECT_EQ(std::string::npos, line.find("[CROP]")) << line;
}

TEST_F(SlavePlayerToolsTest, APreviewOfATaskPlaysPausesSeeksAndIsStoppedByTheCore) {
    InstallPlayerPreview();
    Task task;
    task.source = OwnedText(clip_.c_str());
    task.flags |= TaskHasStreams;
    // The duration is the base of the percentage checked below: 1000 of 3000 ms is 33, and the 500
    // ms allowed for key frames make up the 17 points of tolerance.
    task.duration = 3000;
    EXPECT_EQ(1, StartPreview(&task, nullptr, 0x10, "-vo null -ao null", PreviewHookAnsweringTheStart));
    // The number picks what is returned: 0 the position in ms, 1 the state, 2 the position in
    // percent and 3 the length in ms; 4 and 5 are both 1 for this clip, which has picture and
    // sound.
    EXPECT_EQ(1, GetPreviewStatus(1));
    EXPECT_EQ(3000, GetPreviewStatus(3));
    EXPECT_EQ(1, GetPreviewStatus(4));
    EXPECT_EQ(1, GetPreviewStatus(5));
    // One preview at a time.
    EXPECT_EQ(-1, StartPreview(&task, nullptr, 0x10, "-vo null -ao null", nullptr));

    EXPECT_EQ(2, TogglePreviewPause());
    const auto start = Clock::now();
    EXPECT_EQ(0, SeekPreview(1.0f, 2));
    // The seek doesn't return before half a second has passed, so a caller has to reckon with
    // being held up that long.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(2, GetPreviewStatus(1));
    EXPECT_NEAR(1000, GetPreviewStatus(0), 500);
    EXPECT_NEAR(33, GetPreviewStatus(2), 17);
    std::string answer;
    EXPECT_EQ(0, SendPreviewCommand("get_property pause", &answer));
    EXPECT_EQ("yes", answer);
    // The refusal must hold on this way to the player too, behind a prefix and in capitals.
    EXPECT_EQ(-1, SendPreviewCommand("pausing_keep RUN true", nullptr));

    // What the core calls before a task and at shutdown.
    EXPECT_EQ(0, StopPreview());
    EXPECT_EQ(0, GetPreviewStatus(1));
    EXPECT_EQ(-1, GetPreviewStatus(0));
    // The second stop finds nothing to end and gives -1, which is no error for a caller that only
    // wants the preview gone.
    EXPECT_EQ(-1, StopPreview());
    // Unlike a bare Play, a preview reports its start, so the list begins with 1. The refused
    // second preview and the seek while paused add nothing.
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 0}), States());
    // The hook is global, so it is cleared to keep later tests from calling into the preview.
    SetStopPreviewHook(nullptr);
}

}  // namespace
