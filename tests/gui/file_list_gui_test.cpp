// The task list on a real window: adding files, folders, playlists and cue
// sheets, the row edits and removals, the helpers that queue and import, and
// drops through the drop target's data handler.
#include "gui/file_list.h"

#include "core/files/file_types.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/drop_target.h"
#include "gui/file_list_cells.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/refresh_request.h"
#include "gui/resource_ids.h"
#include "kzcommon/file_utils.h"
#include "sources/scan_probes_install.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/media_fixtures.h"

#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <unistd.h>

#include <wx/dataobj.h>

namespace {

using gui_test::PumpFor;

// The number of tasks the table holds. The tests rely on it for a full list and for counting free
// slots, so it has to agree with the real table.
constexpr int kTaskSlots = 108;

// What the host callback has seen, plus the answer it gives to questions. SetUp replaces it, so
// nothing carries over from one test to the next.
struct HostRecord {
    std::vector<std::string> statusTexts;
    std::vector<std::string> messages;
    int errors = 0;
    int32_t answer = 0;
};
// Global because the callback is a plain function that gets no context pointer.
HostRecord g_host;

// The text travels as an integer and sits in a different argument by event: second for a state
// change, first for a message. Events without a case of their own are answered with 0.
int32_t RecordingHost(int32_t event, intptr_t first, intptr_t second) {
    switch (static_cast<HostEvent>(event)) {
        case HostEvent::TaskStateChanged:
            // State changes without text are left out, so statusTexts.back() is the last text
            // shown and not merely the last event.
            if (second) g_host.statusTexts.emplace_back(HostText(second));
            return 0;
        case HostEvent::ErrorMessage:
            ++g_host.errors;
            g_host.messages.emplace_back(HostText(first) ? HostText(first) : "");
            return 0;
        case HostEvent::InfoMessage:
            g_host.messages.emplace_back(HostText(first) ? HostText(first) : "");
            return 0;
        case HostEvent::AskYesNo:
        case HostEvent::AskPersistChoice:
            // Tests use 0 for no, 1 for yes and 0x10 for a no that is to be remembered.
            return g_host.answer;
        default: return 0;
    }
}

// The main window with its preset loading recorded.
class CRecordingMain : public CDlgMain {
public:
    // Reports success without loading anything, so a dropped preset leaves the preferences of the
    // running test alone.
    bool LoadXmlFile(const char* path) override {
        presets.emplace_back(path);
        return true;
    }
    std::vector<std::string> presets;
};

// Stands for a running job: the queue and the list only look at whether a task has one.
TranscodeJob* FakeJob() {
    // The address of a static int serves as a pointer that is not null. There is no job behind it,
    // so it must not be dereferenced or freed, and tests set task->job back to null.
    static int job;
    return reinterpret_cast<TranscodeJob*>(&job);
}

// Builds the kind of address a file manager puts in a drop: bytes above 0x7F, blanks and percent
// signs become %XX. A blank, 0x20, turns into "%20".
std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    const char* hex = "0123456789ABCDEF";
    // The byte has to be unsigned: with a signed char, a UTF-8 byte would be negative, pass the "<
    // 0x80" test and go in unencoded.
    for (unsigned char c : path) {
        if (c < 0x80 && c != ' ' && c != '%') uri += static_cast<char>(c);
        else uri += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return uri;
}

// Gives each test a real main window with an empty list, default preferences and the recording
// host. SetUp goes from preferences and engine state through host and scan probes to the window,
// and TearDown takes the window away before the tasks it shows.
class FileListGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        // The callback is in place before the list and the window exist, so their first events
        // already reach the record.
        AppHost().callback = RecordingHost;
        InstallScanProbes();
        g_host = HostRecord();
        InstallTaskList();
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
        ASSERT_NE(nullptr, List().hwnd) << "the main window shows the list";
    }
    void TearDown() override {
        // Fake job pointers are cleared before anything is torn down, so no later step takes them
        // for running jobs. Copying the tasks into a vector keeps them iterable once the
        // QueueSnapshot temporary is gone.
        for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) task->job = nullptr;
        AppHost().runningWorkers = 0;
        main_.Destroy();
        SetMainWindow(nullptr);
        // The table is shared by the whole process; without this the next test would start with
        // this test's tasks.
        ResetTaskTable(TheEngineState());
        AppHost().callback = nullptr;
        SetEngineHost(nullptr);
        SetFileChooser(nullptr);
        ShellTest::TearDown();
    }
    static CFileList& List() { return TheFileList(); }
    // The content is a run of "x", so the file has a size but no media in it: scans fail and
    // durations stay unknown. The default of 2048 bytes makes 2 KB.
    std::string File(const std::string& name, size_t bytes = 2048) {
        std::string path = home_.file(name);
        EXPECT_TRUE(WriteFile(path, std::string(bytes, 'x')));
        return path;
    }
    static std::vector<std::string> Column(int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < List().RowCount(); ++row) cells.push_back(List().CellText(row, column));
        return cells;
    }
    static std::vector<std::string> Sources() {
        std::vector<std::string> sources;
        for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) sources.emplace_back(task->source.str());
        return sources;
    }
    // What comes back depends on the kind of path: the task itself for a file, the first entry for
    // a playlist, the last track for a cue sheet, and null for a folder even though its files are
    // queued.
    static Task* Queue(const std::string& path) { return List().AddFile(path.c_str(), nullptr, 0, 0); }
    // Deselects the existing rows first, so the selection is exactly the given rows and not an
    // addition to the last one.
    static void Select(std::initializer_list<int> rows) {
        for (int row = 0; row < List().RowCount(); ++row) List().SelectRow(row, false);
        for (int row : rows) List().SelectRow(row, true);
    }
    CRecordingMain main_;
};

TEST_F(FileListGuiTest, FilesFoldersAndPlaylistsGiveOneRowPerTaskInOrder) {
    std::string a = File("a.avi", 3 * 1024);
    File("a.srt");
    File("a.sub");
    ASSERT_EQ(0, mkdir(home_.file("dir").c_str(), 0755));
    ASSERT_EQ(0, mkdir(home_.file("dir/sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir(home_.file("dir/locked").c_str(), 0755));
    File("dir/locked/hidden.avi");
    // Without any rights the folder cannot be listed, and the scan has to go on with its
    // neighbours.
    ASSERT_EQ(0, chmod(home_.file("dir/locked").c_str(), 0));
    // The link points back to the folder above it; a scan that followed it would go round in
    // circles.
    ASSERT_EQ(0, symlink(home_.file("dir").c_str(), home_.file("dir/sub/loop").c_str()));
    File("dir/b.mkv");
    File("dir/sub/c.mp4");
    File("dir/z.mkv");
    ASSERT_EQ(0, mkdir(home_.file("lists").c_str(), 0755));
    File("lists/rel.avi", 5 * 1024);
    ASSERT_TRUE(WriteFile(home_.file("lists/ext.m3u"),
                          "#EXTM3U\n#EXTINF:125,Title\n#EXTINF_OUTFILE:/out/rel.mkv\nrel.avi\n#EXTINF:bad,x\n" + a + "\n"));
    ASSERT_TRUE(WriteFile(home_.file("lists/plain.lst"), "rel.avi\n"));
    SetPrefString("overall.generic.fileTypes", "avi;mkv;mp4");

    EXPECT_EQ(a, Queue(a)->source.str());
    EXPECT_EQ(nullptr, Queue(home_.file("dir")));
    EXPECT_EQ(home_.file("lists/rel.avi"), Queue(home_.file("lists/ext.m3u"))->source.str()) << "the first entry";
    Queue(home_.file("lists/plain.lst"));
    // The rights come back so that the temporary folder can be deleted with its content.
    chmod(home_.file("dir/locked").c_str(), 0755);

    // Folders in name order, the locked folder and the loop passed by (root reads the locked one).
    std::vector<std::string> names = Column(ColumnName);
    std::vector<std::string> expected = {"a.avi", "b.mkv"};
    // Root ignores the permission bits, so the file appears there. "locked" sorts between "b.mkv"
    // and "sub", which puts it in second place within the folder.
    if (geteuid() == 0) expected.push_back("hidden.avi");
    for (const char* name : {"c.mp4", "z.mkv", "rel.avi", "a.avi", "rel.avi"}) expected.push_back(name);
    EXPECT_EQ(expected, names);
    ASSERT_EQ(static_cast<int>(expected.size()), List().RowCount());
    EXPECT_EQ(home_.file("a.sub"), QueueSnapshot().tasks()[0]->subtitle.str()) << ".sub before .srt";
    std::vector<std::string> states = Column(ColumnState);
    // These files hold no media: the scan leaves its error code beside the state.
    for (const std::string& state : states) EXPECT_EQ(0u, state.rfind("Ready", 0)) << state;
    EXPECT_EQ("3 KB", List().CellText(0, ColumnSize));
    // The last three rows come from the two playlists. Counting from the end gives the right row
    // with or without hidden.avi: 7 rows make it 4, 8 rows make it 5.
    const int extRow = static_cast<int>(expected.size()) - 3;
    EXPECT_EQ("02:05", List().CellText(extRow, ColumnDuration));
    EXPECT_EQ("5 KB", List().CellText(extRow, ColumnSize));
    EXPECT_EQ("/out/rel.mkv", List().CellText(extRow, ColumnOutput));
    EXPECT_EQ("", List().CellText(extRow + 1, ColumnDuration)) << "a bad EXTINF reads as 0";
    EXPECT_EQ("", List().CellText(extRow + 2, ColumnOutput)) << "the template was cleared";
    for (int row = 0; row < List().RowCount(); ++row) EXPECT_TRUE(List().IsRowChecked(row)) << row;
    ASSERT_FALSE(g_host.statusTexts.empty());
    EXPECT_EQ(std::to_string(expected.size()) + " queued", g_host.statusTexts.back());
}

// The sheet names a wave file that does not exist, and the tracks take album.wav, the file beside
// the sheet with the same base name. The fourth track has a malformed index and gives no task.
TEST_F(FileListGuiTest, ACueSheetOverARealWaveQueuesATaskPerTrack) {
    ClipSpec spec;
    spec.video = false;
    spec.audio = true;
    spec.seconds = 10.0;
    spec.container = "wav";
    std::string wav = MakeClip(home_.path(), "album", spec);
    if (wav.empty()) GTEST_SKIP() << "needs ffmpeg";
    std::string cue = home_.file("album.cue");
    ASSERT_TRUE(WriteFile(cue,
                          "PERFORMER \"Band\"\r\nFILE \"Missing Name.wav\" WAVE\r\n"
                          "  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    INDEX 01 00:00:00\r\n"
                          "  TRACK 02 AUDIO\r\n    INDEX 00 00:03:50\r\n    INDEX 01 00:04:00\r\n"
                          "  TRACK 03 AUDIO\r\n    TITLE \"Last\"\r\n    INDEX 01 00:07:00\r\n"
                          "  TRACK 250 AUDIO\r\n    INDEX 01 00:0\r\n"));
    Task* last = Queue(cue);
    ASSERT_NE(nullptr, last);
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    ASSERT_EQ(3u, tasks.size());
    EXPECT_EQ(tasks[2], last);
    // Cue times are minutes, seconds and frames, at 75 frames a second. Track 1 ends where the
    // pause of track 2 starts, 00:03:50, which is 3000 + 50 * 1000 / 75 = 3666 ms; track 2 itself
    // begins at its INDEX 01, 4000 ms. An end of 0 here marks the last track, which has no
    // following index.
    struct {
        int begin, end;
        const char* name;
    } expected[] = {{0, 3666, "Band - First"}, {4000, 7000, "album.wav (Track 2)"}, {7000, 0, "Band - Last"}};
    const int32_t wholeKB = static_cast<int32_t>(GetFileKB(wav.c_str()));
    for (int n = 0; n < 3; ++n) {
        Task& task = *tasks[n];
        EXPECT_EQ(wav, task.source.str());
        EXPECT_EQ(cue, task.discRoot.str());
        EXPECT_EQ(n + 1, task.track);
        EXPECT_EQ(expected[n].begin, task.begin) << n;
        if (expected[n].end) EXPECT_EQ(expected[n].end, task.end) << n;
        else EXPECT_NEAR(10000, task.end, 100) << "the open end is the file's duration";
        EXPECT_EQ(expected[n].name, List().CellText(n, ColumnName));
        // A track is given its share of the file by time: 3 of 10 seconds make track 2 three
        // tenths of the size. The margin allows for the measured duration being slightly off.
        EXPECT_NEAR(static_cast<double>(wholeKB) * (task.end - task.begin) / 10000.0, task.size, wholeKB / 50.0 + 1) << n;
        EXPECT_EQ("", List().CellText(n, ColumnSize)) << "a track has a begin or an end";
    }
    EXPECT_EQ(kTaskSlots - 3, FreeTaskSlots()) << "the parent was freed";
}

TEST_F(FileListGuiTest, BadListFilesLoseNothingAlreadyQueued) {
    std::string many = "#EXTM3U\n";
    // 500 entries meet a table of 108, so the rest must be dropped with a single message and not
    // one for each entry.
    for (int n = 0; n < 500; ++n) many += "#EXTINF:" + std::to_string(n) + ",t\nentry" + std::to_string(n) + ".avi\n";
    ASSERT_TRUE(WriteFile(home_.file("many.m3u"), many));
    std::string binary;
    // 37 is odd, so each run of 256 steps passes through all byte values, NUL and line breaks
    // among them.
    for (int n = 0; n < 4096; ++n) binary += static_cast<char>((n * 37) & 0xFF);
    ASSERT_TRUE(WriteFile(home_.file("binary.m3u"), binary));
    ASSERT_TRUE(WriteFile(home_.file("binary.cue"), "TRACK 01 AUDIO\n" + binary));
    // 17 MB in a single line without a break.
    ASSERT_TRUE(WriteFile(home_.file("huge.m3u"), std::string(17 << 20, 'a')));

    Queue(home_.file("many.m3u"));
    EXPECT_EQ(kTaskSlots, List().RowCount());
    EXPECT_EQ(1, g_host.errors) << "one message for the full table";
    EXPECT_EQ("entry107.avi", List().CellText(kTaskSlots - 1, ColumnName));
    for (const char* name : {"binary.m3u", "binary.cue", "huge.m3u"}) {
        EXPECT_EQ(nullptr, Queue(home_.file(name))) << name;
        EXPECT_EQ(kTaskSlots, List().RowCount()) << name;
    }
    // Emptying the table does not touch the control, so the rows are refilled to match. With free
    // slots again, a null result below comes from the file itself and not from a full table.
    ResetTaskTable(TheEngineState());
    List().Refill();
    EXPECT_EQ(nullptr, Queue(home_.file("huge.m3u"))) << "not read";
    EXPECT_EQ(0, List().RowCount());
    EXPECT_EQ(nullptr, Queue(home_.file("binary.cue"))) << "it names no media file";
    EXPECT_EQ(0, List().RowCount());
    Queue(home_.file("binary.m3u"));
    EXPECT_GT(List().RowCount(), 0) << "lines without a NUL are entries";
}

TEST_F(FileListGuiTest, GroupsMovesAndRemovalByState) {
    for (const char* name : {"1.avi", "2.avi", "3.avi", "4.avi"}) Queue(File(name));
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    // Group 3 is taken, so the next grouping has to use 4 and not join the existing group.
    tasks[3]->group = 3;
    Select({0, 1});
    EXPECT_EQ(2, List().GroupSelected());
    EXPECT_EQ(4, tasks[0]->group);
    EXPECT_EQ(4, tasks[1]->group);
    EXPECT_EQ("4", List().CellText(1, ColumnGroup));
    Select({1});
    EXPECT_EQ(1, List().UngroupSelected());
    EXPECT_EQ(0, tasks[1]->group);

    // The second number is the row's final place: 1.avi ends up at index 2, and the two rows it
    // passed move up.
    EXPECT_EQ(tasks[0], List().MoveRow(0, 2));
    EXPECT_EQ((std::vector<std::string>{"2.avi", "3.avi", "1.avi", "4.avi"}), Column(ColumnName));
    EXPECT_EQ(tasks[0], List().currentTask);

    // The vector keeps the order of queuing, not that of the rows: tasks[1] is 2.avi and tasks[3]
    // is 4.avi, now the first and the last row.
    tasks[1]->state = TaskState::Done;
    tasks[3]->state = TaskState::Done;
    List().RemoveByState(TaskState::Done);
    EXPECT_EQ((std::vector<std::string>{"3.avi", "1.avi"}), Column(ColumnName));
    Select({0, 1});
    List().SetRowStates(TaskState::Skipped, false);
    EXPECT_EQ("Skipped", List().CellText(1, ColumnState));
    // After the move and the removal, row 0 is 3.avi, which is tasks[2]. SyncCheckStates is what
    // carries the check boxes over into the TaskSkip flags, so it runs before they are read.
    List().SetRowChecked(0, false);
    List().SyncCheckStates();
    EXPECT_TRUE(tasks[2]->flags & TaskSkip);
    EXPECT_FALSE(tasks[0]->flags & TaskSkip);
}

// A single busy task or worker blocks removal of the idle rows too. In the third case no task has
// a job, and the worker count alone must be enough.
TEST_F(FileListGuiTest, NothingIsRemovedWhileATaskRunsOrAWorkerIsBusy) {
    for (const char* name : {"1.avi", "2.avi", "3.avi"}) Queue(File(name));
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    struct {
        const char* what;
        TaskState state;
        bool job;
        int workers;
    } cases[] = {{"encoding", TaskState::Encoding, true, 1},
                 {"paused", TaskState::Paused, true, 1},
                 {"a second worker between tasks", TaskState::Ready, false, 1}};
    for (const auto& c : cases) {
        tasks[2]->state = c.state;
        tasks[2]->job = c.job ? FakeJob() : nullptr;
        AppHost().runningWorkers = c.workers;
        Select({0, 1});
        List().OnDeleteKey();
        List().RemoveSelected();
        // RemoveByState needs a matching task, or it would remove nothing for the wrong reason;
        // the state goes back before the next case.
        tasks[0]->state = TaskState::Done;
        List().RemoveByState(TaskState::Done);
        tasks[0]->state = TaskState::Ready;
        EXPECT_EQ(3, List().RowCount()) << c.what;
        EXPECT_EQ(3u, QueueSnapshot().tasks().size()) << c.what;
    }
    // The same selection and key now remove both rows, which shows that it was the busy state that
    // stopped them above.
    tasks[2]->state = TaskState::Ready;
    tasks[2]->job = nullptr;
    AppHost().runningWorkers = 0;
    Select({0, 1});
    List().OnDeleteKey();
    EXPECT_EQ((std::vector<std::string>{"3.avi"}), Column(ColumnName));
    EXPECT_EQ("1 queued", g_host.statusTexts.back());
}

// A chooser that returns false stands for a cancelled dialog.
bool CancelChooser(WindowHandle, const FileChoice&, std::string&) { return false; }
// Choosing an output file asks for a save dialog and choosing a preset for an open one, so the
// save flag tells which column is being set.
bool PresetChooser(WindowHandle, const FileChoice& choice, std::string& chosen) {
    chosen = choice.save ? "/out/x.mkv" : "/presets/p.xml";
    return true;
}

TEST_F(FileListGuiTest, ACancelledFileDialogChangesNothingUnlessClearingIsChosen) {
    for (const char* name : {"1.avi", "2.avi"}) Queue(File(name));
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    Select({0, 1});
    SetFileChooser(PresetChooser);
    EXPECT_TRUE(List().SetFileOfSelected(ColumnPreset));
    EXPECT_TRUE(List().SetFileOfSelected(ColumnOutput));
    // The path column has no file to choose, so the call is refused and the tasks stay as they
    // were.
    EXPECT_FALSE(List().SetFileOfSelected(ColumnPath));
    for (Task* task : tasks) {
        EXPECT_STREQ("/presets/p.xml", task->preset.str());
        EXPECT_STREQ("/out/x.mkv", task->destFile.str());
        EXPECT_TRUE(task->flags & TaskFixedDest);
    }
    EXPECT_EQ("/out/x.mkv", List().CellText(1, ColumnOutput));

    SetFileChooser(CancelChooser);
    // After a cancelled dialog the host's answer decides: 0 keeps the files, 1 clears them.
    g_host.answer = 0;
    List().SetFileOfSelected(ColumnPreset);
    List().SetFileOfSelected(ColumnOutput);
    for (Task* task : tasks) {
        EXPECT_STREQ("/presets/p.xml", task->preset.str()) << "cancel keeps the preset";
        EXPECT_TRUE(task->flags & TaskFixedDest) << "cancel keeps the output file";
    }
    g_host.answer = 1;
    List().SetFileOfSelected(ColumnOutput);
    for (Task* task : tasks) {
        // Clearing takes both the file and its flag; the preset stays because only the output
        // column was asked for.
        EXPECT_EQ(nullptr, task->destFile.get());
        EXPECT_FALSE(task->flags & TaskFixedDest);
        EXPECT_STREQ("/presets/p.xml", task->preset.str());
    }
    EXPECT_EQ("", List().CellText(0, ColumnOutput));
}

TEST_F(FileListGuiTest, RowEditsRefillWhenAnotherThreadChangedTheQueue) {
    for (const char* name : {"1.avi", "2.avi", "3.avi"}) Queue(File(name));
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    // The web server takes the first task away and adds one; the rows still show the old queue.
    std::thread([&] {
        // The join below ends the thread before the test goes on, so the rows are outdated here
        // but nothing runs at the same time.
        tasks[0]->Free();
        Task* added = AllocTask(home_.file("4.avi").c_str());
        AppendTask(added);
    }).join();
    // Row 0 still shows 1.avi, while the queue now starts with 2.avi. Removing by row number would
    // take the wrong task, so the edit gives way to a refill.
    Select({0});
    List().RemoveSelected();
    EXPECT_EQ((std::vector<std::string>{"2.avi", "3.avi", "4.avi"}), Column(ColumnName)) << "refilled, nothing removed";
    EXPECT_NE(nullptr, List().MoveRow(0, 1)) << "the rows show the queue now, so this one moves";
    EXPECT_EQ((std::vector<std::string>{"3.avi", "2.avi", "4.avi"}), Column(ColumnName));
    std::thread([&] { AppendTask(AllocTask(home_.file("5.avi").c_str())); }).join();
    Select({0, 1});
    // Grouping follows the same rule: a count of 0 tells the caller that nothing was changed.
    EXPECT_EQ(0, List().GroupSelected());
    for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) EXPECT_EQ(0, task->group);
    EXPECT_EQ(4, List().RowCount());

    // Another thread's refill and row update reach the control through the call queue.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Task* added = AllocTask(home_.file("6.avi").c_str());
        AppendTask(added);
        List().Refill();
        added->state = TaskState::Done;
        List().UpdateRow(added);
        done = true;
    });
    // The event loop has to run before the join, because it carries out the calls the worker
    // queued; joining first would stop it.
    EXPECT_TRUE(gui_test::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(5, List().RowCount());
    EXPECT_EQ("Done", List().CellText(4, ColumnState));
}

// Gives 0 only when it is handed a task, so the result shows that the current task was passed on.
int OpenedTask(WindowHandle, Task* task) { return task ? 0 : -1; }

TEST_F(FileListGuiTest, TheCropAndClipWindowsNeedACurrentTask) {
    EXPECT_EQ(-1, OpenCropper(nullptr));
    EXPECT_EQ(-1, OpenClipper(nullptr));
    EXPECT_EQ(2u, g_host.messages.size());
    Queue(File("1.avi"));
    List().SelectRow(0, true);
    // A current task exists now, so no longer -1: the call gets as far as the missing opener.
    EXPECT_EQ(210, OpenCropper(nullptr)) << "no crop window yet";
    SetToolWindowOpeners(OpenedTask, OpenedTask);
    EXPECT_EQ(0, OpenCropper(nullptr));
    g_host.messages.clear();
    // The file of "x" bytes has no duration, which matters for clipping but not for cropping.
    EXPECT_EQ(0, OpenClipper(nullptr));
    EXPECT_EQ((std::vector<std::string>{GuiText("duration_error")}), g_host.messages) << "a file without a duration";
    // The openers are shared by the process and would otherwise still be set in later tests.
    SetToolWindowOpeners(nullptr, nullptr);
}

TEST_F(FileListGuiTest, GetCurrentTaskIsNullThenTheFirstTask) {
    Queue(File("1.avi"));
    Queue(File("2.avi"));
    List().currentTask = nullptr;
    // This first call answers null but makes the first task the current one, so the next call
    // finds it.
    EXPECT_EQ(nullptr, GetCurrentTask());
    EXPECT_EQ(QueueSnapshot().tasks()[0], GetCurrentTask());
}

TEST_F(FileListGuiTest, AutoRevertIsThrottledAndAPersistedAnswerIsStored) {
    SetPrefInt("overall.generic.autoRevert", 1);
    SetPrefInt("overall.task.testPhasePos", 123);
    // With autoRevert at 1 the preferences go back without a question; 2 asks first, and 0 does
    // neither.
    AutoRevertPrefs();
    EXPECT_NE(123, GetPrefInt("overall.task.testPhasePos"));
    SetPrefInt("overall.generic.autoRevert", 1);
    // The revert has just undone this value, so it is set again to show whether the next call does
    // anything.
    SetPrefInt("overall.task.testPhasePos", 123);
    AutoRevertPrefs();
    EXPECT_EQ(123, GetPrefInt("overall.task.testPhasePos")) << "within 200 ms of the last call";
    // 250 ms is past the 200 ms limit, so the next call is not held back.
    PumpFor(250);
    SetPrefInt("overall.generic.autoRevert", 2);
    g_host.answer = 0x10;  // "no", remembered
    AutoRevertPrefs();
    EXPECT_EQ(123, GetPrefInt("overall.task.testPhasePos"));
    EXPECT_EQ(0, GetPrefInt("overall.generic.autoRevert"));
    PumpFor(250);
    // A yes would now revert the value; that it stays shows the stored 0 was used and nobody was
    // asked.
    g_host.answer = 1;
    AutoRevertPrefs();
    EXPECT_EQ(123, GetPrefInt("overall.task.testPhasePos")) << "0 asks no more";
}

CannedReply Reply(const std::string& body) {
    CannedReply reply;
    reply.body = body;
    return reply;
}

// Puts the data into the target as the toolkit does at the end of a drag, then has it processed
// without a real drag. An ASSERT that fails here leaves only this helper, and the calling test
// goes on.
void Drop(CDropTarget& target, const wxDataFormat& format, const std::string& data) {
    auto* composite = static_cast<wxDataObjectComposite*>(target.GetDataObject());
    ASSERT_TRUE(composite->SetData(format, data.size(), data.data()));
    target.HandOver();
}

TEST_F(FileListGuiTest, DropsOfFilesFoldersPlaylistsPresetsAndFeeds) {
    ASSERT_EQ(0, mkdir(home_.file("dir").c_str(), 0755));
    ASSERT_EQ(0, mkdir(home_.file("dir/sub").c_str(), 0755));
    File("dir/sub/deep.avi");
    File("dir/top.avi");
    ASSERT_TRUE(WriteFile(home_.file("list.m3u"), "in list.avi\n"));
    File("in list.avi");
    CDropTarget target;
    std::string uris;
    // The upper-case extension checks that a preset is recognised in any case and goes to the main
    // window, not into the queue.
    for (const char* name : {"one.avi", "Preset.XML", "Ünïcode 名前.mkv"}) uris += FileUri(File(name)) + "\r\n";
    uris += FileUri(home_.file("dir")) + "\r\n";
    Drop(target, wxDF_FILENAME, uris);
    EXPECT_EQ((std::vector<std::string>{home_.file("Preset.XML")}), main_.presets);
    // "sub" sorts before "top.avi", so the deeper file comes first.
    EXPECT_EQ((std::vector<std::string>{"one.avi", "Ünïcode 名前.mkv", "deep.avi", "top.avi"}), Column(ColumnName));
    EXPECT_EQ("4 queued", g_host.statusTexts.back());
    EXPECT_EQ(1, TheRefreshRequest().level);

    // The line break after the path is cut off, while the blank inside the entry's name stays part
    // of it.
    Drop(target, wxDF_UNICODETEXT, home_.file("list.m3u") + "\n");
    EXPECT_EQ("in list.avi", List().CellText(4, ColumnName));

    LoopbackHttpServer server;
    const std::string feed = server.url("/feed.rss");
    // The feed links to itself and to a second feed that links back. The second feed's item is
    // queued at the place of its link, between First and Third, and an address already visited is
    // passed over, which ends the circle. Only the first channel counts, so never.mp4 must not
    // appear.
    server.Route("/feed.rss", Reply("<rss><channel name=\"a\"><item><title>First</title><link>" + server.url("/a.mp4") +
                                        "</link></item><item><title>Self</title><link>" + feed +
                                        "</link></item><item><title>Other</title><link>" + server.url("/other.rss") +
                                        "</link></item><item><title>Third</title><link>" + server.url("/c.mp4") +
                                        "</link></item></channel><channel name=\"empty\"/><channel><item><link>" +
                                        server.url("/never.mp4") + "</link></item></channel></rss>"));
    server.Route("/other.rss", Reply("<rss><channel><item><title>Back</title><link>" + feed +
                                         "</link></item><item><title>Second</title><link>" + server.url("/b.mp4") +
                                         "</link></item></channel></rss>"));
    Drop(target, wxDF_UNICODETEXT, feed);
    std::vector<std::string> names = Column(ColumnName);
    // Five rows are left from the drops above, and the two feeds add three.
    ASSERT_EQ(8u, names.size());
    EXPECT_EQ((std::vector<std::string>{"First", "Second", "Third"}), std::vector<std::string>(names.begin() + 5, names.end()));
    EXPECT_EQ("/feed.rss /other.rss", server.seen()) << "each address fetched once";
    EXPECT_EQ(server.url("/c.mp4"), List().CellText(7, ColumnPath));
}

}  // namespace
