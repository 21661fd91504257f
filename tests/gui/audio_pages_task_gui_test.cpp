// From the audio pages to a finished task, as a user would: controls of the
// audio tab, the sound tab and an encoder page are changed, a real task runs
// through the program, and each change shows in the encoder's command line
// and in what ffprobe reads from the output.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/audio_page_ids.h"
#include "gui/control_access.h"
#include "gui/dlg_audio.h"
#include "gui/dlg_main.h"
#include "gui/dlg_sound.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/notify_gui.h"
#include "gui/option_pages.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gui_test::PumpUntil;

// Drives the audio pages through their controls, runs real tasks and compares the result with what
// was set. KeepEvents takes the engine's events, stores command lines and messages in the two
// lists and passes the rest on to the program. Transcode makes a clip, queues it, starts the task
// and pumps the window's events until it ends; the tests then look into the stored command lines
// and probe the output. The lists may be touched while a task runs, so the mutex guards them, and
// SetUp empties them for each test.
std::mutex g_mutex;
std::vector<std::string> g_commandLines;
std::vector<std::string> g_messages;

// The program's own event handler, with the command lines kept and the messages kept instead of shown.
int32_t KeepEvents(int32_t event, intptr_t first, intptr_t second) {
    const auto kind = static_cast<HostEvent>(event);
    if (kind == HostEvent::CommandLine || kind == HostEvent::ErrorMessage || kind == HostEvent::InfoMessage) {
        // The lock ends with this block, so NotifyGui below runs without it and cannot block a
        // thread that wants the lists. An event without text is stored as an empty string, since a
        // string must not be built from null.
        std::lock_guard<std::mutex> lock(g_mutex);
        (kind == HostEvent::CommandLine ? g_commandLines : g_messages).emplace_back(HostText(first) ? HostText(first) : "");
        // Messages stop here, as a message box would wait for a user who is not there. Command
        // lines are only noted and go on to the program.
        if (kind != HostEvent::CommandLine) return 0;
    }
    return NotifyGui(event, first, second);
}

// ffprobe's fields of the first audio stream.
std::map<std::string, std::string> ProbeAudio(const std::string& path) {
    // This output form gives bare key=value lines without section marks, which the loop below
    // splits at the first '='. If ffprobe fails, the map stays empty and each field reads as "",
    // so the comparison fails.
    const ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                        "stream=codec_name,sample_rate,channels,bit_rate", "-of", "default=nw=1", path});
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

// ffmpeg's volumedetect mean volume in dB.
double MeanVolume(const std::string& path) {
    // The filter only measures and the null output throws the sound away; the figure appears in
    // ffmpeg's log.
    const ProgramResult r =
        RunProgram({"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", "volumedetect", "-f", "null", "-"}, true);
    const size_t at = r.output.find("mean_volume:");
    // 12 is the length of "mean_volume:". 1000 cannot be a real mean volume in dB, so a missing
    // figure shows up in the difference of two files.
    return at == std::string::npos ? 1000.0 : ParseLeadingDouble(r.output.substr(at + 12), 1000.0);
}

class AudioPagesTaskGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe", "mplayer"})
            if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
        // A failed ASSERT inside a helper only leaves the helper; this wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepEvents;
        g_commandLines.clear();
        g_messages.clear();
        SetPrefInt("overall.ui.promptCountDown", 2);
        out_ = home_.file("out");
        ASSERT_EQ(0, MakeDir(out_.c_str()));
        SetPrefString("overall.task.destdir", out_.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        SetPrefInt("overall.video.enabled", 0);  // audio files only
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        ASSERT_NO_FATAL_FAILURE(OpenPage(3));
        // 3 and 6 are the places of the audio and the sound page in the table, the same numbers
        // ShowTab takes. If the order changes, the cast gives null and the asserts below report
        // it.
        audio_ = dynamic_cast<CDlgAudio*>(OptionPageTable()[3]);
        sound_ = dynamic_cast<CDlgSound*>(OptionPageTable()[6]);
        ASSERT_NE(nullptr, audio_);
        ASSERT_NE(nullptr, sound_);
    }
    void TearDown() override {
        // The order matters: the task is stopped and its threads are awaited for up to 30 seconds
        // before the page, the engine and the callback they may still use are taken away.
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        ClosePage();
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    void ShowTab(int index) {
        main_->ShowOptionPage(index);
        main_->CreateSubPage(-1);
    }
    static void Scroll(CDialogWindow& page, int id, int position) {
        // Moving the slider from code is followed by the page's scroll handler, called as at the
        // end of a user's drag, so that the new position reaches the preference.
        SetTrackPosition(page.GetItem(id), position);
        page.OnScroll(id, ScrollEnd);
    }
    // The encoder chosen by hand on the audio tab, and its page from the strip.
    COptionTab* ChooseEncoder(int encoder) {
        ShowTab(3);
        // The automatic choice is switched off first, since the encoder is to be the one picked by
        // hand.
        Tick(*audio_, AudioAutoEncoderCheck, false);
        Pick(*audio_, AudioEncoderList, encoder);
        // Encoder n has its page at n + 1 in the strip: LAME, number 0, at 1 and FLAC, number 16,
        // at 17.
        main_->CreateSubPage(encoder + 1);
        return main_->subPage;
    }
    // A two-second stereo sine at 44.1 kHz beside a picture in Matroska,
    // queued and transcoded to sound only; the output's path.
    std::string Transcode(const std::string& name) {
        ClipSpec spec;
        spec.audio = true;
        const std::string clip = MakeClip(home_.path(), name, spec);
        EXPECT_FALSE(clip.empty());
        if (clip.empty()) return "";
        // The row count before adding is the index the new file will have at the end of the list.
        const int row = TheFileList().RowCount();
        Task* task = TheFileList().AddFile(clip.c_str(), nullptr, 0, 0);
        // EXPECT with a return of "", because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(nullptr, task);
        if (!task) return "";
        EXPECT_EQ(0, StartTranscode());
        // The wait keeps handling window events, which the task's progress needs. Error and
        // Skipped end it too, so a failed task does not use up the two minutes.
        PumpUntil(
            [&] {
                const TaskState state = GetTaskState(task);
                return state == TaskState::Done || state == TaskState::Error || state == TaskState::Skipped;
            },
            120000);
        // The list's text may follow the engine's state a little later and gets two seconds of its
        // own.
        EXPECT_TRUE(PumpUntil([&] { return TheFileList().CellText(row, ColumnState) == "Done"; }, 2000));
        // Held for the messages and command lines in the failure text below. That is why
        // AllCommandLinesLocked is used there: AllCommandLines would lock the same mutex again,
        // and it is not recursive.
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(TaskState::Done, GetTaskState(task)) << (g_messages.empty() ? TheFileList().CellText(row, ColumnState) : g_messages.front()) << AllCommandLinesLocked();
        return task->destFile.str();
    }
    // The command line of the run that contains every part; "" when none does.
    static std::string CommandLineWith(std::initializer_list<const char*> parts) {
        // The list covers the whole test and not only the latest run, and the first match wins.
        // After a second Transcode the parts must be specific enough not to fit an earlier run.
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const std::string& line : g_commandLines) {
            bool all = true;
            for (const char* part : parts) all = all && line.find(part) != std::string::npos;
            if (all) return line;
        }
        return "";
    }
    static std::string AllCommandLines() {
        std::lock_guard<std::mutex> lock(g_mutex);
        return AllCommandLinesLocked();
    }
    // The caller must already hold g_mutex.
    static std::string AllCommandLinesLocked() {
        std::string all;
        for (const std::string& line : g_commandLines) all += line + "\n";
        return all;
    }

    std::string out_;
    CDlgAudio* audio_ = nullptr;
    CDlgSound* sound_ = nullptr;
};

TEST_F(AudioPagesTaskGuiTest, FlacChosenOnTheTabWithLevel8OnItsPage) {
    VELQ_REQUIRE_TOOL("flac");
    COptionTab* flac = ChooseEncoder(16);
    ASSERT_NE(nullptr, flac);
    EXPECT_STREQ("FLAC", GetPrefEnumText("overall.audio.format", -1)) << "the format follows the encoder";
    // 1084 is the level's slider on the FLAC page. The next line makes sure the preference
    // followed before a whole task is spent on it.
    Scroll(*flac, 1084, 8);
    ASSERT_EQ(8, GetPrefInt("audioenc.flac.level"));
    const std::string output = Transcode("tone");
    EXPECT_NE("", CommandLineWith({"flac", " -8"})) << AllCommandLines();
    EXPECT_EQ("flac", ProbeAudio(output)["codec_name"]) << output;
    // 2 * 44100 = 88200 samples, with room for 1024 more or fewer.
    EXPECT_NEAR(88200, ProbeSampleCount(output), 1024) << "two seconds at 44.1 kHz (and the source's padding)";
}

TEST_F(AudioPagesTaskGuiTest, LameCbr192ThenRate22050MonoAndSixDecibelsMore) {
    VELQ_REQUIRE_TOOL("lame");
    COptionTab* lame = ChooseEncoder(0);
    ASSERT_NE(nullptr, lame);
    Pick(*lame, LameModeList, 1);  // CBR
    Type(*lame, LameRateEdit, "192");
    ASSERT_EQ(192, GetPrefInt("audioenc.lame.bitrate"));
    const std::string cbr = Transcode("cbr");
    EXPECT_NE("", CommandLineWith({"lame", "-b 192"})) << AllCommandLines();
    std::map<std::string, std::string> stream = ProbeAudio(cbr);
    EXPECT_EQ("mp3", stream["codec_name"]) << cbr;
    EXPECT_EQ("44100", stream["sample_rate"]) << "the source's rate";
    EXPECT_EQ("2", stream["channels"]);
    EXPECT_NEAR(192000, ParseLeadingInt(stream["bit_rate"]), 4000);

    // At 22050 Hz MP3 goes up to 160 kbit/s; the rest of the changes come with a second and a third run.
    ShowTab(3);
    Type(*audio_, AudioSampleRateCombo, "22050");
    ShowTab(6);
    Pick(*sound_, SoundChannelsList, 1);  // Mono
    ASSERT_STREQ("Mono", GetPrefEnumText("overall.audio.channels", -1));
    // This run is the reference for loudness: rate and channels are already changed, and the gain
    // is the only setting altered before the next one.
    const std::string plain = Transcode("plain");
    Type(*sound_, SoundGainEdit, "6");
    ASSERT_FLOAT_EQ(6.0f, GetPrefFloat("audiofilter.volume.gain"));
    const std::string louder = Transcode("louder");

    // The sound filters run in the decoder, which announces no command line: the output tells.
    for (const std::string& output : {plain, louder}) {
        stream = ProbeAudio(output);
        EXPECT_EQ("mp3", stream["codec_name"]) << output;
        EXPECT_EQ("22050", stream["sample_rate"]) << output;
        EXPECT_EQ("1", stream["channels"]) << output;
    }
    // 6 dB more gain must raise the mean by about as much; half a decibel is left for what lossy
    // coding changes.
    EXPECT_NEAR(6.0, MeanVolume(louder) - MeanVolume(plain), 0.5);
}

TEST_F(AudioPagesTaskGuiTest, DualAudioOfATwoTrackFileGivesTwoAudioTracks) {
    for (const char* tool : {"lame", "x264", "mkvmerge"}) VELQ_REQUIRE_TOOL(tool);
    const std::string clip = home_.file("two.mkv");
    // One test picture and two sines of 440 and 880 Hz, each mapped explicitly, as ffmpeg would
    // otherwise pick a single audio stream.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                             "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                             "sine=frequency=880:duration=2", "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4",
                             "-c:a", "pcm_s16le", "-y", clip})
                     .exitCode);
    // Undoes the audio-only setting from SetUp, which is why this test needs x264 and mkvmerge
    // beside lame.
    SetPrefInt("overall.video.enabled", 1);
    ASSERT_TRUE(SetPrefFromText("overall.container.format", "MKV"));
    Task* task = TheFileList().AddFile(clip.c_str(), nullptr, 0, 0);
    ASSERT_NE(nullptr, task);
    // The row is selected before the tab is shown, because the dual audio box depends on the
    // streams of the chosen task.
    TheFileList().SelectRow(0, true);
    ShowTab(3);
    ASSERT_TRUE(audio_->GetItem(AudioDualCheck)->IsEnabled()) << "the task has two audio streams";
    Tick(*audio_, AudioDualCheck, true);
    ASSERT_EQ(2, GetPrefInt("overall.audio.outputTracks"));
    ASSERT_EQ(0, StartTranscode());
    PumpUntil([&] { return GetTaskState(task) == TaskState::Done || GetTaskState(task) == TaskState::Error; }, 120000);
    ASSERT_EQ(TaskState::Done, GetTaskState(task)) << (g_messages.empty() ? "" : g_messages.front());
    const std::string output = task->destFile.str();
    EXPECT_EQ(2, ProbeClip(output).audioStreams) << output;
}

}  // namespace
