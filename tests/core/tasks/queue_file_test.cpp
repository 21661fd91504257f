/*
 * Saves the global task queue to an XML file and loads it back, checking both the file and the
 * tasks. SaveQueue returns how many tasks it accounts for, or -1 on failure; LoadQueue appends to
 * what is already queued, so a test that wants only the file's tasks resets the table first. The
 * queue, the preferences and the strings are process-wide, so the fixture sets them up and clears
 * them around each test. Messages meant for the user are caught by a host recorder and compared as
 * text.
 */
#include "core/tasks/queue_file.h"

#include "core/host/core_strings.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/cxml.h"
#include "kzcommon/file_utils.h"
#include "tests/core/host_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Declares just the one preference that a test here sets, overall.task.removeDone.
const char* kDefinitions = R"(<definitions><node type="node" key="overall"><node type="node" key="task">
    <node type="bool" key="removeDone"/></node></node></definitions>)";

// Mixes UTF-8 letters, both kinds of quotes and the characters XML must escape. The literal is
// split after \x9C because the following "be" are hex digits and would be read as part of the
// escape.
const char* kOddName =
    "/media/\xC3\x9C"
    "berraschung \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \"Cut\" 'one' & <two>.mkv";

class QueueFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineState(TheEngineState());
        SetHostCallback(HostRecorder::Callback);
        ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kDefinitions, 0, "VelquarionPrefs"));
        path = dir.file("queue.xml");
        // The strings must be loaded because several tests compare whole messages.
        ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
    }
    void TearDown() override {
        CoreStrings().Destroy();
        ResetTaskTable(TheEngineState());
        ThePrefs().Clear();
        // The callback is taken out while the recorder, a member of the fixture, still exists.
        SetHostCallback(nullptr);
    }
    // The task table owns the returned task; tests only borrow the pointer, which is of no use
    // after a reset of the table.
    static Task* Queue(const char* source) {
        Task* task = AllocTask(source);
        AppendTask(task);
        return task;
    }
    static int Count() { return TheEngineState().taskCount; }
    // Three tasks that use every field the file has.
    static void QueueEveryField() {
        Task* t = Queue(kOddName);
        t->flags |= TaskHasStreams | TaskHasTags | TaskUsesAudioFile | TaskFixedDest | TaskOwnGeometry |
                    TaskOwnAudioId | TaskSkip;
        t->state = TaskState::Encoding;
        // Leading, trailing and doubled blanks show whether the XML reader trims or folds white
        // space.
        SetString(&t->destFile, "  /out/with  blanks/x.mp4 ");
        SetString(&t->alias, "Alias \xC3\xBC");
        SetString(&t->subtitle, "/subs/a.srt");
        SetString(&t->audioFile, "/audio/a.flac");
        t->group = 7;
        SetString(&t->preset, "/presets/p.xml");
        t->size = 123456;
        t->duration = 3600000;
        t->begin = 1000;
        t->end = 2000;
        SetString(&t->discRoot, "/dev/sr0");
        t->track = 3;
        t->chapter = 1;
        t->vid = 65535;
        t->aid = 2;
        SetString(&t->container, "Matroska");
        t->overhead = 250;
        t->bitrate = 4000000;
        for (int i = 1; i <= 2; ++i) {
            AudioStreamInfo& a = t->audioStreams.emplace_back();
            a.id = i;
            a.codec = DupString(i == 1 ? "AAC LC" : "AC-3");
            a.bitrate = 128000 * i;
            a.bitrateMode = i;
            a.channels = 2 * i;
            a.sampleRate = 48000;
            a.sampleBits = 16;
            // The second stream gets -80, which shows that the sign survives.
            a.delay = -40 * i;
        }
        VideoStreamInfo& v = t->videoStreams.emplace_back();
        v.id = 1;
        v.format = DupString("AVC");
        v.codec = DupString("avc1");
        v.bitrate = 3800000;
        v.width = 720;
        v.height = 576;
        // Shape and size together give the pixel aspect that is checked after loading: 576 * 16 /
        // (720 * 9), about 1.42. It is not set here, so the loader has to work it out.
        v.fpsNum = 25;
        v.fpsDen = 1;
        v.darNum = 16;
        v.darDen = 9;
        // Stored in the file as a number: 't' is 116 in ASCII.
        v.scanMode = 't';
        v.flags = VideoVariableFrameRate | VideoFrameDoubling;
        SetString(&t->title, "T\xC3\xADtulo \"quoted\"");
        SetString(&t->artist, "Artist");
        SetString(&t->album, "Album");
        t->year = 1999;
        t->trackNumber = 12;
        SetString(&t->genre, "Genre");
        SetString(&t->comment, "line one\nline two");
        t->targetSize = 700000;
        // 1.5 has an exact binary form, so its text in the file is just "1.5".
        t->targetRatio = 1.5f;
        t->split = 2;
        t->targetWidth = 640;
        t->targetHeight = 360;
        t->fpsNum = 30000;
        t->fpsDen = 1001;
        t->cropLeft = 8;
        t->cropTop = 4;
        t->cropWidth = 704;
        t->cropHeight = 568;

        // Only width and height differ from the defaults here, yet the saved target block also
        // holds the ratio of 1.
        Task* sized = Queue("plain.avi");
        sized->state = TaskState::Done;
        sized->flags |= TaskHasStreams;  // without stream descriptions it does not survive
        sized->targetWidth = 320;
        sized->targetHeight = 240;

        Queue("dvd://1")->state = TaskState::Paused;
    }

    TempDir dir;
    std::string path;
    HostRecorder host;
};

TEST_F(QueueFileTest, EveryFieldSurvivesSavingAndLoading) {
    QueueEveryField();
    ASSERT_EQ(3, SaveQueue(path.c_str()));
    std::string saved = ReadFile(path);
    // These pieces pin the file format itself. A round trip alone would still pass if saving and
    // loading changed in the same way.
    for (const char* fragment :
         {"encoding=\"utf-8\"", "<track>3</track>", "<chapter>1</chapter>", "<vid>65535</vid>", "<ratio>1.5</ratio>",
          "<scan_mode>116</scan_mode>", "&amp; &lt;two&gt;.mkv</file>", "<delay>-80</delay>",
          "<target>\n\t\t\t<ratio>1</ratio>\n\t\t\t<width>320</width>\n\t\t\t<height>240</height>\n\t\t</target>"})
        EXPECT_NE(std::string::npos, saved.find(fragment)) << fragment << "\n" << saved;
    // Counts the target blocks: two of the three tasks have one, since a block is written only
    // when a target value differs from its default.
    EXPECT_EQ(2u, [&] {
        size_t n = 0;
        for (size_t at = saved.find("<target>"); at != std::string::npos; at = saved.find("<target>", at + 1)) ++n;
        return n;
    }()) << "the DVD task has only default targets";

    // Without this reset the loaded tasks would land behind the three still queued, and GetTask(0)
    // would give the old one.
    ResetTaskTable(TheEngineState());
    ASSERT_EQ(0, LoadQueue(path.c_str()));
    ASSERT_EQ(3, Count());
    Task* t = GetTask(0);
    EXPECT_STREQ(kOddName, t->source.get());
    EXPECT_STREQ("  /out/with  blanks/x.mp4 ", t->destFile.get());
    EXPECT_EQ(TaskState::Ready, t->state) << "a task saved while Encoding loads as Ready";
    EXPECT_NE(0u, t->flags & TaskInUse);
    EXPECT_EQ(65535, t->vid);
    EXPECT_FLOAT_EQ(1.5f, t->targetRatio);
    ASSERT_EQ(2u, t->audioStreams.size());
    EXPECT_STREQ("AC-3", t->audioStreams[1].codec.get());
    ASSERT_EQ(1u, t->videoStreams.size());
    EXPECT_DOUBLE_EQ(576.0 * 16 / (720.0 * 9), t->videoStreams[0].pixelAspect);
    EXPECT_STREQ("line one\nline two", t->comment.get());
    Task* sized = GetTask(1);
    EXPECT_EQ(TaskState::Done, sized->state);
    EXPECT_EQ(320, sized->targetWidth);
    EXPECT_EQ(240, sized->targetHeight);
    EXPECT_EQ(0u, sized->flags & TaskHasStreams);
    EXPECT_EQ(TaskState::Paused, GetTask(2)->state);
    EXPECT_FLOAT_EQ(1.0f, GetTask(2)->targetRatio);

    // With those two changes put back, saving again writes the same file: nothing was lost.
    t->state = TaskState::Encoding;
    // Loading dropped this flag because the task had no stream descriptions. It has to come back
    // for the two files to match byte for byte.
    sized->flags |= TaskHasStreams;
    std::string again = dir.file("again.xml");
    ASSERT_EQ(3, SaveQueue(again.c_str()));
    EXPECT_EQ(saved, ReadFile(again));
}

TEST_F(QueueFileTest, DoneTasksLeftOutAndEmptyQueueLeavesNoFile) {
    Queue("a.avi")->state = TaskState::Done;
    Queue("b.avi")->state = TaskState::Done;
    ThePrefs().SetBool("overall.task.removeDone", true);
    // The return value is not the number of items written: it is 2 here, while the file holds an
    // empty queue element.
    ASSERT_EQ(2, SaveQueue(path.c_str())) << "done tasks still count";
    CXML document;
    ASSERT_EQ(0, document.Open(path.c_str()));
    EXPECT_TRUE(document.isMatched("queue"));
    EXPECT_EQ(0, document.getChildCount());

    ClearQueue();
    // Saving an empty queue removes the file that the save before it wrote.
    EXPECT_EQ(0, SaveQueue(path.c_str()));
    EXPECT_FALSE(FileExist(path.c_str()));
}

TEST_F(QueueFileTest, BadItemsAreSkippedAndTheRestLoads) {
    WriteFile(path, R"(<?xml version="1.0" encoding="utf-8"?>
<queue>
  <item><file>first.avi</file><group>2</group></item>
  <item><alias>names no file</alias></item>
  <item/>
  <item><file></file></item>
  <other><file>not an item.avi</file></other>
  <item><file>last.avi</file><size>many</size><end>12x</end><target><ratio>wide</ratio></target></item>
</queue>)");
    // Takes index 0, so the two usable items of the file land at 1 and 2.
    Queue("already.avi");
    LoadQueue(path.c_str());
    ASSERT_EQ(3, Count());
    EXPECT_STREQ("first.avi", GetTask(1)->source.get());
    EXPECT_EQ(2, GetTask(1)->group);
    Task* last = GetTask(2);
    EXPECT_STREQ("last.avi", last->source.get());
    EXPECT_EQ(0, last->size) << "a number that does not parse stores 0";
    EXPECT_EQ(12, last->end) << "a leading number is read";
    // A ratio that does not parse becomes 0, not the default of 1 that a task without a target
    // block gets.
    EXPECT_FLOAT_EQ(0.0f, last->targetRatio);
    int skipped = 0;
    // Adds 1 for each log line with the queue's mark. The four are the item with only an alias,
    // the empty item, the item with an empty file name and the element that is not an item.
    for (const std::string& line : host.Texts(HostEvent::LogLine))
        skipped += line.find("[queue]") != std::string::npos;
    EXPECT_EQ(4, skipped);

    // The first text has the wrong root element; the second breaks off before its only item is
    // complete. Neither adds a task or disturbs those queued.
    for (const char* unusable : {"<list><item><file>x</file></item></list>", "<queue><item><file>x</file>"}) {
        WriteFile(path, unusable);
        LoadQueue(path.c_str());
        EXPECT_EQ(3, Count()) << unusable;
    }
    LoadQueue(dir.file("missing.xml").c_str());
    EXPECT_EQ(3, Count());
}

// 200 items: the table takes 108, the others wait and are written back after
// the queue, so none is lost and they load once there is room.
TEST_F(QueueFileTest, ItemsBeyondTheTableWaitAndComeBack) {
    constexpr int kItems = 200;
    std::string text = "<queue>";
    for (int i = 0; i < kItems; ++i) text += "<item><file>" + std::to_string(i) + ".avi</file></item>";
    WriteFile(path, text + "</queue>");
    LoadQueue(path.c_str());
    EXPECT_EQ(kTaskSlots, Count());
    EXPECT_STREQ("107.avi", GetTask(kTaskSlots - 1)->source.get());
    std::vector<std::string> messages = host.Texts(HostEvent::ErrorMessage);
    ASSERT_EQ(1u, messages.size()) << "one message, and not the one about memory";
    EXPECT_EQ("The task table is full: 92 items of the queue file wait. They stay in the queue file and are "
              "loaded when there is room.",
              messages[0]);

    // Counts the 108 queued tasks and the 92 waiting items together.
    ASSERT_EQ(kItems, SaveQueue(path.c_str()));
    std::string saved = ReadFile(path);
    size_t at = 0;
    for (int i = 0; i < kItems; ++i) {
        // Each search starts at the place of the match before it, so an item written out of order
        // is not found.
        at = saved.find("<file>" + std::to_string(i) + ".avi</file>", at);
        ASSERT_NE(std::string::npos, at) << i << " is missing or out of order";
    }

    // The next run, with the queue cleared: the waiting ones come back.
    ClearQueue();
    // The queue is empty now, but the file is still written, because the 92 waiting items need it.
    ASSERT_EQ(kItems - kTaskSlots, SaveQueue(path.c_str()));
    // Starts the engine state afresh, as a new run would.
    InitEngineState(TheEngineState());
    host.Clear();
    LoadQueue(path.c_str());
    ASSERT_EQ(kItems - kTaskSlots, Count());
    EXPECT_STREQ("108.avi", GetTask(0)->source.get());
    EXPECT_STREQ("199.avi", GetTask(kItems - kTaskSlots - 1)->source.get());
    // 92 items fit into the 108 slots, so nothing has to wait and no message comes.
    EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty());
}

// Each damaged file loads the complete items it still holds, is kept beside
// itself before anything writes a new one, and is reported once.
TEST_F(QueueFileTest, DamagedFileKeepsItsCompleteItemsAndACopy) {
    Queue("one.avi");
    Queue("two.avi")->group = 4;
    Queue("three.avi");
    ASSERT_EQ(3, SaveQueue(path.c_str()));
    const std::string whole = ReadFile(path);
    // The first item tag after the second file name is the start of the third item.
    const size_t third = whole.find("<item>", whole.find("two.avi"));
    ASSERT_NE(std::string::npos, third);
    std::string scrambled = whole;
    // Leaves the six characters of the tag and two more intact, then overwrites the rest. The
    // bytes come from a fixed formula, so a failure can be repeated.
    for (size_t i = third + 8; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>((i * 131 + 7) % 256);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> loaded;
    } cases[] = {
        {"cut in the third item", whole.substr(0, whole.find("three") + 3), {"one.avi", "two.avi"}},
        {"cut after the second item", whole.substr(0, third), {"one.avi", "two.avi"}},
        {"random bytes from the third item on", scrambled, {"one.avi", "two.avi"}},
        {"random bytes", std::string("\x93<\xfe\x01zz>\x8a", 8), {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // Every case has a file of its own, so the copy left by one cannot pass for that of
        // another.
        std::string file = dir.file(std::string(c.name) + ".xml");
        ASSERT_TRUE(WriteFile(file, c.text));
        ResetTaskTable(TheEngineState());
        host.Clear();
        LoadQueue(file.c_str());
        std::vector<std::string> loaded;
        for (Task* t = GetNextTask(nullptr); t; t = GetNextTask(t)) loaded.push_back(t->source.get());
        EXPECT_EQ(c.loaded, loaded) << c.name;
        // Every case that loads something loads two items; the group shows that the second came
        // back with more than its name.
        if (!c.loaded.empty()) {
            EXPECT_EQ(4, GetTask(1)->group) << c.name;
        }
        EXPECT_EQ(c.text, ReadFile(file + ".bad")) << c.name;
        std::vector<std::string> messages = host.Texts(HostEvent::ErrorMessage);
        ASSERT_EQ(1u, messages.size()) << c.name;
        EXPECT_EQ(file + " is damaged. What could be read from it is kept; the damaged file is saved as " + file +
                      ".bad.",
                  messages[0]);

        // Saving afterwards writes what was recovered; the copy stays as it was.
        EXPECT_EQ(static_cast<int>(c.loaded.size()), SaveQueue(file.c_str())) << c.name;
        // Loads the newly saved file, which must be sound and so gives no message. Where nothing
        // was recovered the save leaves no file, and loading a missing one is silent too.
        ResetTaskTable(TheEngineState());
        host.Clear();
        LoadQueue(file.c_str());
        EXPECT_EQ(static_cast<int>(c.loaded.size()), Count()) << c.name;
        EXPECT_EQ(c.text, ReadFile(file + ".bad")) << c.name;
        EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty()) << c.name;
    }
}

TEST_F(QueueFileTest, FailedWriteKeepsTheOldFile) {
    Queue("old.avi");
    ASSERT_EQ(1, SaveQueue(path.c_str()));
    std::string old = ReadFile(path);
    // Makes the new text far longer than the old file, so the size limit set below is sure to be
    // hit.
    for (int i = 0; i < 20; ++i)
        Queue(("/a/rather/long/path/to/make/the/file/grow/" + std::to_string(i) + ".avi").c_str());

    // The child process may not write files longer than the old one, so its write fails midway.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which would end the child. Ignored, it lets the
        // write return an error that SaveQueue can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is set in the child alone, since the test process still has files of its own
        // to write.
        rlimit limit{old.size(), old.size()};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit runs no destructors or exit handlers, which belong to the test process that was
        // copied. Exit code 0 stands for the expected -1.
        _exit(SaveQueue(path.c_str()) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure is reported";
    EXPECT_EQ(old, ReadFile(path));
    // The folder may hold just one regular file, the old queue.
    EXPECT_EQ(1u, [&] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) n += entry.is_regular_file();
        return n;
    }()) << "no temporary file is left behind";
}

}  // namespace
