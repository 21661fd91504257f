// The container, tasking and subtitle pages as a user works them, with real
// tasks run through the program: each change the controls make is found in
// the tools' command lines (CommandLine events) and in the output files.
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_enums.h"
#include "gui/dlg_muxer.h"
#include "gui/dlg_output.h"
#include "gui/dlg_subtitle.h"
#include "gui/dlg_time.h"
#include "gui/font_lookup.h"
#include "gui/gui_helpers.h"
#include "gui/notify_gui.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "gui/startup_state.h"
#include "gui/tasking_sub_pages.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "tests/gui/font_fixture.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/support/media_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using gui_test::PumpUntil;

// Every test works the pages, runs a task and then checks what was kept here and what lies in the
// output folder. The engine reports to KeepCommandLines, which appends to g_seen under its mutex,
// and the fixture's readers take copies under the same mutex. SetUp and Run empty both lists, so
// after Run they describe that run alone. A test that calls StartTranscode itself relies on the
// clearing in SetUp.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> commands, messages;
} g_seen;

// The program's own event handler, with command lines and messages kept.
int32_t KeepCommandLines(int32_t event, intptr_t first, intptr_t second) {
    const auto kind = static_cast<HostEvent>(event);
    if (kind == HostEvent::CommandLine || kind == HostEvent::ErrorMessage || kind == HostEvent::InfoMessage) {
        // The lock ends with this block, before NotifyGui is called. The mutex is not recursive,
        // so a handler that raised another of these events under the lock would hang.
        std::lock_guard<std::mutex> lock(g_seen.mutex);
        (kind == HostEvent::CommandLine ? g_seen.commands : g_seen.messages)
            .emplace_back(HostText(first) ? HostText(first) : "");
        // Messages stop here and NotifyGui does not get them, while command lines are both kept
        // and passed on.
        if (kind != HostEvent::CommandLine) return 0;
    }
    return NotifyGui(event, first, second);
}

// Gives "" for a file that is missing or cannot be opened. It reads to the end instead of asking
// for the size, which matters for /proc files, as they report a size of 0.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// nw=1 drops the section wrappers but keeps the keys, so the result is lines such as
// "duration=1.500000", and a tag is printed as "TAG:title=...". Callers search for the value or
// cut at the '='.
std::string Probe(const std::string& path, const char* entries) {
    return RunProgram({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1", path}).output;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

class OptionPagesRunGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        // The skip leaves SetUp before anything is built, yet googletest still calls TearDown.
        // ClosePage therefore returns early when main_ is null.
        for (const char* tool : {"ffmpeg", "ffprobe", "x264", "mkvmerge", "mplayer", "mencoder"})
            if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
        OptionPageGuiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepCommandLines;
        {
            // g_seen is global and outlives each fixture, so lines of the previous test would
            // still be in it.
            std::lock_guard<std::mutex> lock(g_seen.mutex);
            g_seen.commands.clear();
            g_seen.messages.clear();
        }
        SetPrefInt("overall.ui.promptCountDown", 2);
        out_ = home_.file("out");
        work_ = home_.file("work");
        ASSERT_EQ(0, MakeDir(out_.c_str()));
        ASSERT_EQ(0, MakeDir(work_.c_str()));
        // Both folder settings are given with a closing slash. The working folder test expects the
        // same form after a folder is typed without one.
        SetPrefString("overall.task.destdir", (out_ + "/").c_str());
        SetPrefString("overall.task.tempdir", (work_ + "/").c_str());
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        // hardware_concurrency may return 0 when the count is unknown; the core test skips itself
        // for anything below 2.
        AppHost().processorCount = static_cast<int32_t>(std::thread::hardware_concurrency());
        // The font list is read when the subtitle page opens.
        fonts_ = std::make_unique<font_test::FontConfigFixture>(
            std::vector<std::string>{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"});
        // The window comes last, once preferences, folders and fonts are in place for the pages to
        // read. Index 1 is kTaskingSlot.
        ASSERT_NO_FATAL_FAILURE(OpenPage(1));
    }
    void TearDown() override {
        // Running work is stopped and waited for first, because its events still go through the
        // callback and the window that are taken away below.
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        ClosePage();
        shell_test::RemoveRealEngine();
        SetFileChooser(nullptr);
        AppHost().callback = nullptr;
        // AppHost is shared by all tests of the program, so a speed left by one that slows its run
        // would carry over to the next.
        AppHost().encodingSpeed = 0.0f;
        fonts_.reset();
        OptionPageGuiTest::TearDown();
    }
    // The page of the main window's option slot, shown, with its sub-page of index sub.
    COptionTab& Page(int slot, int sub = -1) {
        // CreateSubPage is not told the slot, so the option page has to be shown before it.
        main_->ShowOptionPage(slot);
        main_->CreateSubPage(sub);
        return *OptionPageTable()[static_cast<size_t>(slot)];
    }
    // The reference is to the main window's current sub-page. Finish with it before the next call
    // of Page or SubPage, which may put another in its place.
    CDialogWindow& SubPage(int slot, int sub) {
        Page(slot, sub);
        return *Sub();
    }
    // Makes a small Matroska file in the test's home folder with a 160x120 test picture at 25
    // frames a second and a tone; 1 second gives 25 frames. Calling it again with the same name
    // overwrites the file because of -y.
    std::string Clip(const char* name, double seconds = 1.0, const std::vector<std::string>& metadata = {}) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=160x120:rate=25:duration=" + FormatDouble(seconds),
                                         "-f", "lavfi", "-i", "sine=frequency=440:duration=" + FormatDouble(seconds)};
        // Each entry is one "key=value" and needs a -metadata of its own. These are output
        // options, so they must stand before the output path, which is added last.
        for (const std::string& tag : metadata) argv.insert(argv.end(), {"-metadata", tag});
        const std::string path = home_.file(std::string(name) + ".mkv");
        argv.insert(argv.end(), {"-c:v", "mpeg4", "-c:a", "pcm_s16le", path});
        // A check that does not return: the ASSERT macros work only in functions returning void,
        // and this one returns the path.
        EXPECT_EQ(0, RunProgram(argv).exitCode);
        return path;
    }
    // Queues the file through the task list and runs the queue to its end.
    Task* Run(const std::string& path) {
        {
            std::lock_guard<std::mutex> lock(g_seen.mutex);
            g_seen.commands.clear();
            g_seen.messages.clear();
        }
        // The task is added to whatever the queue already holds, so tests that run twice clear the
        // queue and refill the list in between.
        Task* task = TheFileList().AddFile(path.c_str(), nullptr, 0, 0);
        EXPECT_NE(nullptr, task);
        if (!task) return nullptr;
        // Only the start and the end of the queue are checked here. The task's state is left to
        // the caller, since some tests expect it to fail or be skipped.
        EXPECT_EQ(0, StartTranscode());
        EXPECT_EQ(1, WaitTranscodeThreads(120000));
        return task;
    }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> lock(g_seen.mutex);
        // A copy is returned, so the caller can walk it without the lock while further events
        // arrive.
        return g_seen.commands;
    }
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(g_seen.mutex);
        return g_seen.messages;
    }
    // The first command line holding the text, "" when none does.
    std::string CommandWith(const std::string& text) {
        // The text may match anywhere in the line, in a path or an argument as well as in the
        // tool's name.
        for (const std::string& command : Commands())
            if (command.find(text) != std::string::npos) return command;
        return std::string();
    }
    // Streamed into the assertions, which evaluate it only on failure, so a passing test does not
    // build this text.
    std::string Diagnostics() {
        std::string all;
        for (const std::string& line : Messages()) all += "message: " + line + "\n";
        for (const std::string& line : Commands()) all += "command: " + line + "\n";
        return all;
    }
    // The enum values are used as list rows, and the closing assertion confirms that the picked
    // row really became that muxer in the preferences. A failed assertion only leaves this helper,
    // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void ChooseMuxer(int container, int muxer) {
        COptionTab& page = Page(kContainerSlot);
        Pick(page, MuxerFormatList, container);
        Tick(page, MuxerChosenRadio, true);
        Pick(page, MuxerList, muxer);
        ASSERT_EQ(muxer, GetPrefInt("overall.container.muxer"));
    }

    // Positions in OptionPageTable, as Page and SubPage expect them.
    static constexpr int kTaskingSlot = 1, kContainerSlot = 4, kTimeSlot = 8, kSubtitleSlot = 9;
    std::unique_ptr<font_test::FontConfigFixture> fonts_;
    std::string out_, work_;
};

TEST_F(OptionPagesRunGuiTest, AnMp4ChosenWithFFmpegAsTheMultiplexerIsAnMp4) {
    ASSERT_NO_FATAL_FAILURE(ChooseMuxer(ContainerMp4, MuxerFfmpeg));
    Task* task = Run(Clip("clip"));
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    const std::string output = out_ + "/clip.mp4";
    // ffprobe names the whole family, as in "mov,mp4,m4a,...", so the test looks for mp4 within
    // the name instead of comparing it.
    EXPECT_NE(std::string::npos, Probe(output, "format=format_name").find("mp4")) << Diagnostics();
    EXPECT_NE("", CommandWith("ffmpeg")) << Diagnostics();
    EXPECT_EQ("", CommandWith("mkvmerge")) << "the chosen multiplexer, not the automatic one";
}

TEST_F(OptionPagesRunGuiTest, MkvMergeOptionsTypedOnItsPageReachTheOutput) {
    ASSERT_NO_FATAL_FAILURE(ChooseMuxer(ContainerMatroska, MuxerMatroska));
    Type(SubPage(kContainerSlot, 2), OptionsLineEdit, "--title Velq");
    Task* task = Run(Clip("clip"));
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    EXPECT_NE("", CommandWith("--title Velq")) << Diagnostics();
    // The source is also called clip.mkv but lies in the home folder, so finding the title here
    // shows that it was written by the run.
    EXPECT_NE(std::string::npos, Probe(out_ + "/clip.mkv", "format_tags=title").find("Velq"));
}

// mp4creator is not installed here: a stand-in script records what it is given.
TEST_F(OptionPagesRunGuiTest, RemuxingWithHintsRunsTheRemultiplexerStandInOverTheOutput) {
    const std::string log = home_.file("mp4creator.log");
    const std::string standIn = home_.file("mp4creator_stand_in.sh");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run. It appends one line for each call, which keeps the arguments
    // of both hint passes in the log.
    std::ofstream(standIn) << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
    ASSERT_EQ(0, ::chmod(standIn.c_str(), 0755));
    SetPrefString("muxer.mp4creator.path", standIn.c_str());
    ASSERT_NO_FATAL_FAILURE(ChooseMuxer(ContainerMp4, MuxerFfmpeg));
    COptionTab& page = Page(kContainerSlot);
    Tick(page, MuxerRemuxCheck, true);
    Pick(page, MuxerRemuxerList, MuxerMp4Creator);
    // The hint box has to be visible once this remultiplexer is picked, or the user could not tick
    // it.
    ASSERT_TRUE(page.GetItem(MuxerHintCheck)->IsShown());
    Tick(page, MuxerHintCheck, true);
    Task* task = Run(Clip("clip"));
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    EXPECT_NE("", CommandWith("-hint=1")) << Diagnostics();
    EXPECT_NE("", CommandWith("-hint=2")) << Diagnostics();
    const std::string passes = ReadWhole(log);
    // The command line above shows only that the pass was announced; the log shows that the script
    // was really started with it.
    EXPECT_NE(std::string::npos, passes.find(" -hint=1")) << passes;
    EXPECT_NE(std::string::npos, passes.find(".clip.part-")) << "over the output before it is placed: " << passes;
    // The script changes no file, so the output must still be the MP4 that FFmpeg made.
    EXPECT_NE(std::string::npos, Probe(out_ + "/clip.mp4", "format=format_name").find("mp4"));
}

TEST_F(OptionPagesRunGuiTest, AStartAndEndTypedOnTheTimePageCutTheOutput) {
    Task* task = TheFileList().AddFile(Clip("long", 4.0).c_str(), nullptr, 0, 0);
    ASSERT_NE(nullptr, task);
    // The row is selected before the page is opened and typed into, so that the times go to this
    // task. That is also why the test queues the file itself instead of calling Run, which would
    // start it at once.
    TheFileList().SelectRow(0, true);
    COptionTab& time = Page(kTimeSlot);
    Type(time, TimeStartSecondsEdit, "1");
    Type(time, TimeEndSecondsEdit, "2");
    Type(time, TimeEndMillisecondsEdit, "500");
    // Task times are in milliseconds: 1 s gives 1000, and 2 s plus 500 ms gives 2500, which leaves
    // 1.5 s of output.
    ASSERT_EQ(1000, task->begin);
    ASSERT_EQ(2500, task->end);
    ASSERT_EQ(0, StartTranscode());
    ASSERT_EQ(1, WaitTranscodeThreads(120000));
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    EXPECT_NE("", CommandWith(" -ss 1")) << "the decoder starts at the start time" << Diagnostics();
    const std::string duration = Probe(out_ + "/long.mkv", "format=duration");
    // For "duration=1.500000" the number starts after the '='. Without a '=', npos + 1 wraps to 0
    // and the whole text is taken, so substr does not throw.
    const double seconds = ParseLeadingDouble(duration.substr(duration.find('=') + 1));
    // The tolerance of 0.2 s is 5 frames at 25 frames a second.
    EXPECT_NEAR(1.5, seconds, 0.2) << duration << Diagnostics();
}

TEST_F(OptionPagesRunGuiTest, SkipLeavesAnExistingOutputAsItWas) {
    Pick(Page(kTaskingSlot), TaskingOverwriteList, 3);
    const std::string clip = Clip("clip");
    Task* first = Run(clip);
    ASSERT_EQ(TaskState::Done, first->state) << Diagnostics();
    const std::string output = out_ + "/clip.mkv";
    const std::string before = ReadWhole(output);
    // ReadWhole gives "" for a missing file, and two missing files would compare equal below.
    ASSERT_FALSE(before.empty());
    // The finished task is removed so that the second run holds only the new one; first is not
    // used after this.
    ClearQueue();
    TheFileList().Refill();
    Task* second = Run(clip);
    EXPECT_NE(TaskState::Done, second->state);
    EXPECT_EQ(before, ReadWhole(output)) << "the older output is byte-identical";
    // The exact list also rules out a second output under another name and a leftover partial
    // file.
    EXPECT_EQ((std::vector<std::string>{"clip.mkv"}), FilesIn(out_));
}

TEST_F(OptionPagesRunGuiTest, ATypedWorkingFolderTakesTheTemporaryFilesAndABadOneFailsTheTask) {
    const std::string typed = home_.file("typed");
    ASSERT_EQ(0, MakeDir(typed.c_str()));
    Type(Page(kTaskingSlot), TaskingTempFolderEdit, typed.c_str());
    Task* task = Run(Clip("clip"));
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    // The slash makes this match a path inside the folder, not just its name.
    EXPECT_NE("", CommandWith(typed + "/")) << "a tool wrote into it" << Diagnostics();
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(typed)) << "none left";
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(work_));

    // This folder is deliberately not created, so the task has nowhere to put its temporary files.
    const std::string absent = home_.file("absent");
    Type(Page(kTaskingSlot), TaskingTempFolderEdit, absent.c_str());
    ClearQueue();
    TheFileList().Refill();
    Task* failed = Run(Clip("second"));
    EXPECT_EQ(TaskState::Error, failed->state);
    EXPECT_EQ(TaskError::TempFolder, failed->error);
    bool named = false;
    // Any one of the kept messages may name the folder; later ones do not undo a match.
    for (const std::string& message : Messages()) named = named || message.find(absent) != std::string::npos;
    EXPECT_TRUE(named) << Diagnostics();
    EXPECT_EQ(absent + "/", GetPrefString("overall.task.tempdir")) << "the setting is kept";
    EXPECT_TRUE(FileExist(Clip("second").c_str()));
}

// The child of this program running that program, 0 while none runs.
pid_t RunningChild(const std::string& program) {
    std::error_code error;
    // A process may end while /proc is walked. Its stat then reads as "", has no parentheses and
    // is passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string stat = ReadWhole(entry.path().string() + "/stat");
        // The name may itself hold blanks and parentheses, so it runs from the first '(' to the
        // last ')'.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.substr(open + 1, close - open - 1) != program) continue;
        // In "123 (x264) S 100 ..." the text after ") " gives the state S and the parent 100.
        // Comparing the parent with this process leaves out programs of the same name started by
        // others.
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid()) return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
    }
    return 0;
}

// The child's arguments joined by blanks.
std::string CommandLineOf(pid_t pid) {
    std::string line = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
    // The kernel ends every argument with a zero byte, so the joined line also ends in a blank,
    // and blanks inside an argument look like separators.
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// The colon is part of the match, so "Cpus_allowed" does not find the line of "Cpus_allowed_list".
// For "Cpus_allowed_list:\t0" the result is "0"; it is "" when the field or the process is gone.
std::string StatusField(pid_t pid, const std::string& field) {
    std::istringstream status(ReadWhole("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    return std::string();
}

// Field 19 of /proc/PID/stat, after the name in parentheses.
int NiceOf(pid_t pid) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    // -100 lies outside the nice range of -20 to 19, so it cannot be taken for a real value.
    if (close == std::string::npos) return -100;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // The first word after the name is field 3, so 17 words are read and the last one stays in
    // field.
    for (int n = 3; n <= 19 && rest >> field; ++n) {}
    return field.empty() ? -100 : std::stoi(field);
}

TEST_F(OptionPagesRunGuiTest, CoreZeroAndLowestPriorityReachTheRunningVideoEncoder) {
    // With a single core the encoder would be on core 0 anyway and the test would prove nothing.
    if (AppHost().processorCount < 2) GTEST_SKIP() << "needs two cores";
    COptionTab& tasking = Page(kTaskingSlot);
    ASSERT_EQ(2, tasking.GetCurSel(TaskingCoreKindList)) << "the video encoder's cores";
    SetPrefFloat("overall.generic.encodingSpeed", 1.0f);  // the run lasts while the page is worked
    Task* task = TheFileList().AddFile(Clip("long", 8.0).c_str(), nullptr, 0, 0);
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(0, StartTranscode());
    pid_t x264 = 0;
    // The encoder may start before the sources open; the task is Encoding once they have.
    ASSERT_TRUE(PumpUntil(
        [&] { return (x264 = RunningChild("x264")) != 0 && GetTaskState(task) == TaskState::Encoding; }, 60000))
        << Diagnostics();
    TheFileList().SelectRow(0, true);  // the user's current row
    // Every core but 0 is unticked, up to the number of boxes or of cores, whichever is smaller.
    // On 4 cores boxes 1 to 3 are cleared, which leaves only bit 0 set, the mask 1 expected below.
    for (int core = 1; core < kCoreBoxCount && core < AppHost().processorCount; ++core)
        Tick(tasking, TaskingFirstCoreBox + core, false);
    EXPECT_EQ(1, GetPrefInt("overall.video.encAffinity"));
    Pick(tasking, TaskingPriorityList, 1);
    EXPECT_STREQ("Lowest", GetPrefEnumText("overall.generic.priority", -1));
    // The change has to reach a process that is already running, so its allowed cores are polled
    // until the kernel lists just core 0.
    EXPECT_TRUE(PumpUntil([&] { return StatusField(x264, "Cpus_allowed_list") == "0"; }, 5000))
        << StatusField(x264, "Cpus_allowed_list");
    // 19 is the lowest priority Linux has for ordinary processes.
    EXPECT_EQ(19, NiceOf(x264));
    EXPECT_EQ(1, WaitTranscodeThreads(120000));
    EXPECT_EQ(TaskState::Done, task->state) << Diagnostics();
}

TEST_F(OptionPagesRunGuiTest, ANameTemplateTakesTheClipsTagsAndTheTagsAreCarried) {
    CDialogWindow& automation = SubPage(kTaskingSlot, 0);
    Tick(automation, AutomationFormatCheck, true);
    Type(automation, AutomationTemplateCombo, "$(Artist) - $(Title)");
    // This opens another sub-page in place of the automation one, whose reference is not used from
    // here on.
    Tick(SubPage(kTaskingSlot, 1), TaggingTransferCheck, true);
    // ID3 tags, which the media probe reads as artist and title.
    const std::string song = home_.file("tagged.mp3");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-metadata",
                             "artist=Velq Band", "-metadata", "title=Velq Song", song}).exitCode);
    Task* task = Run(song);
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    // Both parts of the name come from the tags and only the extension from the file; the source's
    // own name, tagged, does not appear.
    const std::string output = out_ + "/Velq Band - Velq Song.mp3";
    ASSERT_TRUE(FileExist(output.c_str())) << ::testing::PrintToString(FilesIn(out_)) << Diagnostics();
    EXPECT_NE(std::string::npos, Probe(output, "format_tags=title").find("Velq Song")) << Diagnostics();
}

TEST_F(OptionPagesRunGuiTest, FinishedSourcesAreMovedWhereTheAutomationPageSays) {
    const std::string moved = home_.file("moved");
    ASSERT_EQ(0, MakeDir(moved.c_str()));
    CDialogWindow& automation = SubPage(kTaskingSlot, 0);
    Pick(automation, AutomationCategoryList, 0);
    Pick(automation, AutomationActionList, 1);
    // The action and its folder are set for the category picked first.
    Type(automation, AutomationFolderEdit, (moved + "/").c_str());
    const std::string clip = Clip("clip");
    Task* task = Run(clip);
    ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    // The move may still be under way when Run returns, so the test keeps the event loop going
    // while it waits for the file.
    EXPECT_TRUE(PumpUntil([&] { return FileExist((moved + "/clip.mkv").c_str()); }, 20000));
    EXPECT_FALSE(FileExist(clip.c_str())) << "moved, not copied";
    // Source and output are both called clip.mkv, so this checks that the output was not the file
    // moved away.
    EXPECT_TRUE(FileExist((out_ + "/clip.mkv").c_str()));
}

// MEncoder's command line is not announced: it is read from the running decoder.
TEST_F(OptionPagesRunGuiTest, AGlobalSubtitleFileAndAFontChosenByNameAreRenderedByTheDecoder) {
    // The automatic choice is switched off so that the source set in the next line is the one
    // used.
    SetPrefInt("overall.video.autoSource", 0);
    SetPrefInt("overall.video.source", VideoSourceMencoder);
    SetPrefFloat("overall.generic.encodingSpeed", 1.0f);  // long enough to read the decoder's arguments
    const std::string plain = Clip("plain", 3.0);
    // Both runs decode the same bytes, so a difference in the pictures comes from the subtitle.
    // The other name gives the second run an output of its own.
    std::filesystem::copy_file(plain, home_.file("subtitled.mkv"));
    auto runReadingDecoder = [&](const std::string& path, std::string& decoder) {
        Task* task = TheFileList().AddFile(path.c_str(), nullptr, 0, 0);
        ASSERT_NE(nullptr, task);
        ASSERT_EQ(0, StartTranscode());
        // The whole line, once the child has made it to its own program.
        ASSERT_TRUE(PumpUntil(
            [&] {
                // Just after the fork a child still shows this program's arguments. Waiting for a
                // line that starts with "mencoder " and holds " -o " makes sure the decoder's own
                // are read.
                const pid_t mencoder = RunningChild("mencoder");
                decoder = mencoder ? CommandLineOf(mencoder) : std::string();
                return decoder.rfind("mencoder ", 0) == 0 && decoder.find(" -o ") != std::string::npos;
            },
            60000))
            << Diagnostics();
        ASSERT_EQ(1, WaitTranscodeThreads(120000));
        ASSERT_EQ(TaskState::Done, task->state) << Diagnostics();
    };
    std::string decoder;
    ASSERT_NO_FATAL_FAILURE(runReadingDecoder(plain, decoder));
    // The first run is the baseline: no subtitle font has been chosen yet.
    EXPECT_EQ(std::string::npos, decoder.find("-subfont ")) << decoder;
    // framemd5 prints one hash for each decoded video frame. Index 4, the word after -i, is set to
    // the output's path before each use.
    const std::vector<std::string> framemd5 = {"ffmpeg", "-v", "error", "-i", "", "-map", "0:v", "-f", "framemd5", "-"};
    std::vector<std::string> probe = framemd5;
    probe[4] = out_ + "/plain.mkv";
    const std::string before = RunProgram(probe).output;

    const std::string srt = home_.file("all.srt");
    // The one subtitle lasts from 0 to 3 seconds, the full length of the clip.
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:03,000\nVELQUARION SUBTITLE\n\n";
    COptionTab& subtitle = Page(kSubtitleSlot);
    Pick(subtitle, SubtitleModeList, 1);
    Tick(subtitle, SubtitleGlobalCheck, true);
    Type(subtitle, SubtitleFileEdit, srt.c_str());
    ASSERT_EQ(0, subtitle.SelectComboString(SubtitleFontCombo, "DejaVu Sans Bold")) << "listed from the fixture";
    subtitle.OnSelChange(SubtitleFontCombo, CodeSelChange, subtitle.GetItem(SubtitleFontCombo));
    // The list shows the font's name, while the preference keeps what the fixture's Face returns
    // for its file, the same text looked for after -subfont below.
    ASSERT_EQ(fonts_->Face("DejaVuSans-Bold.ttf"), GetPrefString("overall.subtitle.font"));

    ClearQueue();
    TheFileList().Refill();
    ASSERT_NO_FATAL_FAILURE(runReadingDecoder(home_.file("subtitled.mkv"), decoder));
    EXPECT_NE(std::string::npos, decoder.find("-sub " + srt)) << decoder;
    EXPECT_NE(std::string::npos, decoder.find("-subfont " + fonts_->Face("DejaVuSans-Bold.ttf"))) << decoder;
    probe[4] = out_ + "/subtitled.mkv";
    const std::string after = RunProgram(probe).output;
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // Only the part from the first frame line of stream 0 is compared, so a difference in the
    // header lines above it cannot make the test pass.
    EXPECT_NE(before.substr(before.find("\n0,")), after.substr(after.find("\n0,"))) << "the text is drawn into the frames";
}

}  // namespace
