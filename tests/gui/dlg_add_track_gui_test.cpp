// The Add Track dialog on the virtual display with real discs: a BIN/CUE
// image (its tracks and CDDB line; a queued track transcodes), a DVD folder
// made by dvdauthor (titles, chapters and their durations) and a Video CD
// folder (its files in order, track n the file numbered n).
#include "core/host/engine_host.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/run/task_run.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "encoders/muxers.h"
#include "gui/control_access.h"
#include "gui/dlg_add_track.h"
#include "gui/dlg_main.h"
#include "gui/notify_gui.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/window_xid.h"
#include "kzcommon/file_utils.h"
#include "sources/disc_access.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/sources/disc_image_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <wx/listbox.h>


namespace {

using gui_test::DrawsMoreThanAPlainArea;
using gui_test::PumpFor;
using gui_test::Screenshot;

// Each test gets the real engine, an output folder under home_ and a shown main window that owns
// the dialog. The dialog is one object reached through TheAddTrackDialog(), so Open() sets it up
// anew for each test and TearDown() destroys its window. The tests reach its controls by number:
// 1090 holds the disc root, 1001 the tracks, 1003 the chapters and 1070 the CDDB line.
class AddTrackGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal failure inside a helper only leaves that helper; the macro is what stops SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        InitDiscAccess(kDiscAccessCdrom);
        out_ = home_.file("out");
        ASSERT_EQ(0, MakeDir(out_.c_str()));
        SetPrefString("overall.task.destdir", out_.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        InstallTaskList();
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
        owner_ = main_.hwnd;
    }
    void TearDown() override {
        // The order runs back through SetUp: the dialog goes before the window that owns it, and
        // the main window pointer is cleared because main_ dies with the fixture.
        TheAddTrackDialog().Destroy();
        main_.Destroy();
        SetMainWindow(nullptr);
        ShutdownDiscAccess();
        shell_test::RemoveRealEngine();
        ShellTest::TearDown();
    }
    // The dialog opened on a disc root of that type.
    CAddTrackDialog& Open(int type, const std::string& root) {
        // The type is set before the dialog opens, and the tracks are read again once the root
        // stands in its box. The short pump lets pending window events run before a test looks at
        // the lists.
        CAddTrackDialog& dialog = TheAddTrackDialog();
        dialog.trackType = type;
        OpenAddTrackDialog(owner_);
        EXPECT_NE(nullptr, dialog.hwnd);
        dialog.SetItemText(1090, root.c_str());
        dialog.RefreshTracks();
        PumpFor(50);
        return dialog;
    }
    static std::vector<std::string> Items(CAddTrackDialog& dialog, int id) {
        std::vector<std::string> items;
        for (int i = 0; i < GetItemCount(dialog.GetItem(id)); ++i) items.push_back(dialog.GetListText(id, i));
        return items;
    }
    static void Select(CAddTrackDialog& dialog, int id, std::initializer_list<int> items) {
        auto* list = dynamic_cast<wxListBox*>(dialog.GetItem(id));
        ASSERT_NE(nullptr, list);
        // The given rows replace the earlier selection; an empty list leaves nothing selected.
        list->DeselectAll();
        for (int n : items) list->SetSelection(n);
        // wxWidgets sends no event for a selection made from code, so the chapter list has to be
        // refilled here when the track changes.
        if (id == 1001) dialog.FillChapters();
    }
    // The tasks the list shows: their display names and sources.
    static std::vector<std::pair<std::string, std::string>> Queued() {
        std::vector<std::pair<std::string, std::string>> tasks;
        QueueSnapshot snapshot;
        // A null name or source becomes an empty string, so the pairs can be compared directly.
        for (Task* task : snapshot.tasks())
            tasks.emplace_back(task->alias.get() ? task->alias.get() : "", task->source.get() ? task->source.get() : "");
        return tasks;
    }
    std::string out_;
    CDlgMain main_;
    WindowHandle owner_ = nullptr;
};

TEST_F(AddTrackGuiTest, AudioCdImageListsItsTracksAndAQueuedTrackTranscodes) {
    VELQ_REQUIRE_TOOL("flac");
    VELQ_REQUIRE_TOOL("import");
    const DiscImage image = MakeTwoTrackImage(home_);
    CAddTrackDialog& dialog = Open(CAddTrackDialog::TrackAudioCd, image.cue);
    EXPECT_EQ((std::vector<std::string>{"Track 01", "Track 02"}), Items(dialog, 1001));
    // The tracks start at frames 150 and 375, which at 75 frames a second is 2 s and 5 s. The disc
    // id is their digit sum 2 + 5 = 07, then the playing time 7 - 2 = 0005, then 02 tracks. The
    // last field is the end of the disc in seconds: (375 + 163) / 75 = 7.
    EXPECT_EQ("cddb query 07000502 2 150 375 7", dialog.GetItemText(1070));
    // An audio CD has no row for the whole disc, so row 1 is Track 02.
    Select(dialog, 1001, {1});
    EXPECT_EQ(std::vector<std::string>{"Whole Track"}, Items(dialog, 1003));
    dialog.AddSelectedTracks();
    const auto queued = Queued();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ("CD Track 2", queued[0].first);
    EXPECT_EQ(image.Track(2), queued[0].second);

    // The screen shows the dialog: more than one colour in its window.
    EXPECT_TRUE(DrawsMoreThanAPlainArea(Screenshot(GetWindowXid(dialog.hwnd)))) << "the screenshot is blank";

    ASSERT_TRUE(ThePrefs().SetFromText("overall.audio.format", "FLAC"));
    QueueSnapshot snapshot;
    Task* task = snapshot.tasks().at(0);
    // The test does the worker's part: it marks the task as encoding and runs the job on its own
    // thread. Any other state coming back counts as a failure.
    task->state = TaskState::Encoding;
    EXPECT_EQ(static_cast<int>(TaskState::Encoding), TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    // Named as the row shows it.
    EXPECT_EQ(163LL * 588, ProbeSampleCount(out_ + "/CD Track 2.flac"));
    ThePrefs().Revert("overall.audio.format");
}

TEST_F(AddTrackGuiTest, DvdFolderGivesTitlesChaptersAndTheirDurations) {
    for (const char* tool : {"ffmpeg", "dvdauthor", "mplayer"}) VELQ_REQUIRE_TOOL(tool);
    const std::string clip = home_.file("title.mpg");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=6",
                             "-f", "lavfi", "-i", "sine=duration=6", "-target", "ntsc-dvd", clip}).exitCode);
    const std::string disc = home_.file("dvd");
    // dvdauthor takes the video standard from this variable when the command line does not give
    // one.
    setenv("VIDEO_FORMAT", "NTSC", 1);
    // Each of the first two calls adds a title set to the same folder, the first with chapters at
    // 0, 1.8 and 4.2 s. The -T call comes last because it writes the disc's table of contents from
    // the title sets already there.
    ASSERT_EQ(0, RunProgram({"dvdauthor", "-o", disc, "-t", "-c", "0,1.8,4.2", clip}).exitCode);
    ASSERT_EQ(0, RunProgram({"dvdauthor", "-o", disc, "-t", clip}).exitCode);
    ASSERT_EQ(0, RunProgram({"dvdauthor", "-o", disc, "-T"}).exitCode);

    CAddTrackDialog& dialog = Open(CAddTrackDialog::TrackDvd, disc);
    EXPECT_EQ((std::vector<std::string>{"Whole Disc", "Track 1", "Track 2"}), Items(dialog, 1001));
    Select(dialog, 1001, {1});
    EXPECT_EQ((std::vector<std::string>{"Whole Track", "Chapter 1 [00:00:00.000]", "Chapter 2 [00:00:01.800]",
                                        "Chapter 3 [00:00:04.200]"}),
              Items(dialog, 1003));
    // Row 0 is the whole track, so row 2 is chapter 2.
    Select(dialog, 1003, {2});
    dialog.AddSelectedTracks();
    // Nothing selected: the whole disc.
    Select(dialog, 1001, {});
    dialog.AddSelectedTracks();
    const auto queued = Queued();
    ASSERT_EQ(2u, queued.size());
    // The source names only the title; the chapter shows in the display name and in the task's
    // duration.
    EXPECT_EQ((std::pair<std::string, std::string>{"DVD Track 1 Chapter 2", "dvd://1"}), queued[0]);
    EXPECT_EQ((std::pair<std::string, std::string>{"DVD", "dvd://"}), queued[1]);
    QueueSnapshot snapshot;
    // Chapter 2 runs from 1.8 s to 4.2 s, which is 2400 ms.
    EXPECT_EQ(2400, snapshot.tasks().at(0)->duration);
    EXPECT_EQ(disc, snapshot.tasks().at(0)->discRoot.str());
}

TEST_F(AddTrackGuiTest, VideoCdTrackIsTheFileOfItsNumber) {
    const std::string root = home_.file("MPEGAV");
    ASSERT_EQ(0, MakeDir(root.c_str()));
    // Eleven files take the numbers past 9, and the lower-case third one would sort after AVSEQ11
    // in plain byte order.
    for (int n = 1; n <= 11; ++n) {
        // Names in any case.
        const std::string name = (n == 3 ? "avseq" : "AVSEQ") + std::string(n < 10 ? "0" : "") + std::to_string(n) + (n == 3 ? ".dat" : ".DAT");
        ASSERT_TRUE(WriteFile(root + "/" + name, "stand-in"));
    }
    ASSERT_TRUE(WriteFile(root + "/.hidden.DAT", ""));
    CAddTrackDialog& dialog = Open(CAddTrackDialog::TrackVcd, root);
    std::vector<std::string> expected = {"Whole Disc"};
    for (int n = 1; n <= 11; ++n) expected.push_back((n == 3 ? "avseq" : "AVSEQ") + std::string(n < 10 ? "0" : "") + std::to_string(n));
    EXPECT_EQ(expected, Items(dialog, 1001));
    Select(dialog, 1001, {1});
    // A Video CD track has no chapter rows, not even one for the whole track.
    EXPECT_TRUE(Items(dialog, 1003).empty());
    dialog.AddSelectedTracks();
    const auto queued = Queued();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ((std::pair<std::string, std::string>{"VCD Track 1", root + "/AVSEQ01.DAT"}), queued[0]);
}

// A cue sheet over one WAV of three tones, queued through the task list: one
// FLAC per track, which back to back give the WAV's samples.
TEST_F(AddTrackGuiTest, CueSheetOverAWavGivesATrackPerTone) {
    for (const char* tool : {"ffmpeg", "flac"}) VELQ_REQUIRE_TOOL(tool);
    const std::string wav = home_.file("tones.wav");
    // floor(t) steps once a second, so the tones are 440, 660 and 880 Hz. Three seconds at 44100
    // Hz give 132300 samples per channel.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                             "aevalsrc=0.5*sin(2*PI*t*(440+220*floor(t))):s=44100:d=3", "-ac", "2", "-c:a", "pcm_s16le", wav})
                     .exitCode);
    const std::string cue = home_.file("tones.cue");
    // INDEX times are minutes, seconds and frames. Whole seconds put the cuts at samples 44100 and
    // 88200, so each track has 44100 samples.
    ASSERT_TRUE(WriteFile(cue, "PERFORMER \"Tones\"\nFILE \"tones.wav\" WAVE\n"
                               "  TRACK 01 AUDIO\n    TITLE \"low\"\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    TITLE \"middle\"\n    INDEX 01 00:01:00\n"
                               "  TRACK 03 AUDIO\n    TITLE \"high\"\n    INDEX 01 00:02:00\n"));
    ASSERT_NE(nullptr, TheFileList().AddFile(cue.c_str(), nullptr, 0, 0));
    ASSERT_TRUE(ThePrefs().SetFromText("overall.audio.format", "FLAC"));
    QueueSnapshot snapshot;
    ASSERT_EQ(3u, snapshot.tasks().size());
    std::string joined;
    for (Task* task : snapshot.tasks()) {
        SCOPED_TRACE(task->begin);
        task->state = TaskState::Encoding;
        ASSERT_EQ(static_cast<int>(TaskState::Encoding), TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    }
    for (int n = 1; n <= 3; ++n) {
        const std::string flac = out_ + "/tones.track" + std::to_string(n) + ".flac";
        EXPECT_EQ(44100, ProbeSampleCount(flac)) << n;
        // Decoding to raw samples leaves no headers between the tracks, so the pieces can simply
        // be joined.
        joined += RunProgram({"ffmpeg", "-v", "error", "-i", flac, "-f", "s16le", "-"}).output;
    }
    // Comparing inside EXPECT_TRUE keeps a failure message to the byte count; EXPECT_EQ would
    // print about half a megabyte of samples twice.
    EXPECT_TRUE(joined == RunProgram({"ffmpeg", "-v", "error", "-i", wav, "-f", "s16le", "-"}).output)
        << joined.size() << " bytes";
    ThePrefs().Revert("overall.audio.format");
}

}  // namespace
