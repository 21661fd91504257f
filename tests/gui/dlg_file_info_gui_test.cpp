// The media-information window opened from the menu: the selected task's
// range and tags and the real media-information tool's report, and the
// output file described through a task of its own that is freed again.
#include "gui/dlg_file_info.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/file_info_fields.h"
#include "gui/file_list.h"
#include "sources/scan_probes_install.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <filesystem>

namespace {

using gui_test::PumpUntil;

// Opens the media-information window through the main window's menu commands and reads its fields
// back as text. One command describes the file list's current task, the other that task's output
// file, and both fill the same shared window, so the second has to replace what the first wrote.
// The engine state, scan probes and task list are set up before the main window is created, and
// the task table is reset only after the windows are gone.
class DlgFileInfoGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        InstallScanProbes();
        InstallTaskList();
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
    }
    void TearDown() override {
        // The information window is shared and outlives the test, so one left open by a failed
        // check is closed here.
        if (Info().hwnd) Info().OnCommand(IdCancel);
        main_.Destroy();
        SetMainWindow(nullptr);
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    static CDlgFileInfo& Info() { return TheFileInfoWindow(); }
    static std::string Field(int id) { return Info().GetItemText(id); }
    CDlgMain main_;
};

TEST_F(DlgFileInfoGuiTest, TheSourceAndTheOutputAreDescribedAndTheOutputsTaskIsFreed) {
    for (const char* tool : {"ffmpeg", "mediainfo"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    ClipSpec spec;
    spec.audio = true;
    spec.seconds = 2.0;
    // An untagged clip of two seconds that later plays the part of the output file, so nothing
    // needs to be transcoded.
    const std::string plain = MakeClip(home_.path(), "plain", spec);
    ASSERT_FALSE(plain.empty());
    const std::string clip = home_.file("tagged.mp3");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=2", "-metadata",
                             "title=Harbour Lights", "-metadata", "artist=The Testers", "-metadata", "album=Docks",
                             "-metadata", "date=1999", "-metadata", "track=7", "-metadata", "genre=Rock", "-metadata",
                             "comment=Late", clip})
                     .exitCode);
    Task* task = TheFileList().AddFile(clip.c_str(), nullptr, 0, 0);
    ASSERT_NE(nullptr, task);
    // The menu commands take no file: they work on the list's current task.
    TheFileList().currentTask = task;
    // The range reaches far past the two seconds of the file, so 15000 ms can only come from 20000
    // - 5000 and not from the file's own length.
    task->begin = 5000;
    task->end = 20000;
    ASSERT_TRUE(main_.OnMenuCommand(40198));
    ASSERT_NE(nullptr, Info().hwnd);
    EXPECT_EQ(clip, Field(FileInfoName));
    EXPECT_EQ("5000 ms", Field(FileInfoStart));
    EXPECT_EQ("15000 ms", Field(FileInfoDuration)) << "end less begin";
    EXPECT_EQ("Harbour Lights", Field(FileInfoTitle));
    EXPECT_EQ("The Testers", Field(FileInfoArtist));
    EXPECT_EQ("Docks", Field(FileInfoAlbum));
    EXPECT_EQ("1999", Field(FileInfoYear));
    EXPECT_EQ("7", Field(FileInfoTrack)) << "the tag's track number, the task having no track of its own";
    EXPECT_EQ("Rock", Field(FileInfoGenre));
    EXPECT_EQ("Late", Field(FileInfoComment));
    // The size depends on the encoder, so only its unit is checked.
    EXPECT_NE(std::string::npos, Field(FileInfoSize).find(" KB"));
    EXPECT_NE(std::string::npos, Field(FileInfoReport).find("MPEG Audio")) << Field(FileInfoReport);

    // The task has no output name yet. The command still counts as handled, and the window keeps
    // the source's data.
    EXPECT_TRUE(main_.OnMenuCommand(40197)) << "no output yet: nothing happens";
    EXPECT_EQ(clip, Field(FileInfoName));
    const std::string output = home_.file("output.mkv");
    std::filesystem::copy_file(plain, output);
    // Setting the name by hand makes the copied clip the task's output.
    SetString(&task->destFile, output.c_str());
    ASSERT_TRUE(main_.OnMenuCommand(40197));
    EXPECT_EQ(output, Field(FileInfoName));
    EXPECT_EQ("0 ms", Field(FileInfoStart));
    EXPECT_EQ("", Field(FileInfoTitle)) << "the window was refilled for the output";
    // Parsing stops at the space before the unit, so "2000 ms" gives 2000. The bounds allow half a
    // second either way, as the container's length need not be exactly two seconds.
    const int duration = std::stoi(Field(FileInfoDuration));
    EXPECT_GT(duration, 1500);
    EXPECT_LT(duration, 2500);
    EXPECT_EQ(1u, QueueSnapshot().tasks().size()) << "the output's task is not queued";
    // Describing the output takes a task of its own for a while; a count of 1 means only the
    // source's task is left in the table.
    EXPECT_EQ(1, TheEngineState().taskCount) << "and it was freed";

    EXPECT_TRUE(Info().OnCommand(IdCancel));
    // The window may go away only after its events are handled, so the loop is pumped for up to
    // two seconds.
    EXPECT_TRUE(PumpUntil([] { return Info().hwnd == nullptr; }, 2000));
}

}  // namespace
