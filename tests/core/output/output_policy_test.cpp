/*
 * Runs the checks made before an output is written, on real files in a test folder: what becomes
 * of a file already there, whether the folders can take files, and which name a task's output
 * gets. Preferences pick the policy and the host recorder answers in the user's place, so both are
 * set before the call. CheckOutputWritable also records a refusal in the task's state, while
 * HandleExistingOutput tells which way an existing file was dealt with. An answer kept for the
 * rest of the queue lives in TheEngineState() and carries over from call to call.
 */
#include "core/output/output_policy.h"

#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"
#include "tests/core/output_fixture.h"

#include <sys/stat.h>

namespace {

// One row of the policy table. Policy 1 deletes the old file, 2 moves it aside, 3 refuses, and 0
// asks, where Yes acts like 1, No like 2 and Cancel like 3. The answer is 0 in rows that never
// ask.
struct OverwriteCase {
    const char* what;
    int policy;
    int answer;          // to the overwrite question, for policy 0
    bool earlierBackup;  // movie_old.mp4 is there before
    int result;          // of CheckOutputWritable
    const char* left;    // what movie.mp4 holds afterwards, "" when gone
    const char* backup;  // what movie_old.mp4 holds, "" when absent
    const char* second;  // what movie_old2.mp4 holds, "" when absent
};

// GoogleTest finds this by its name and argument type, and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.what; }

class OverwriteTest : public OutputFilesTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, ExistingOutputIsHandledWithoutLosingWhatIsKept) {
    const OverwriteCase& c = GetParam();
    SetPrefInt("overall.task.overwrite", c.policy);
    host.Answer(HostEvent::AskYesNoCancel, c.answer);
    const std::string file = dir.file("movie.mp4");
    const std::string aside = dir.file("movie_old.mp4");
    // The contents differ, "old" here and "older" in the earlier backup, so the checks can tell
    // which file ended up under which name.
    ASSERT_TRUE(WriteFile(file, "old"));
    if (c.earlierBackup) {
        ASSERT_TRUE(WriteFile(aside, "older"));
    }
    Task* task = Queue(dir.file("movie.avi"));
    task->state = TaskState::Encoding;

    EXPECT_EQ(c.result, CheckOutputWritable(task, file, true));

    EXPECT_EQ(c.left, Exists(file) ? ReadFile(file) : "");
    EXPECT_EQ(c.backup, Exists(aside) ? ReadFile(aside) : "");
    // A taken backup name is not reused: "older" stays in movie_old.mp4 and "old" goes to
    // movie_old2.mp4.
    const std::string second = dir.file("movie_old2.mp4");
    EXPECT_EQ(c.second, Exists(second) ? ReadFile(second) : "");
    // Declining to overwrite skips the task; it does not count as an error.
    EXPECT_EQ(c.result == 0 ? TaskState::Encoding : TaskState::Skipping, task->state);
}

// The last argument turns the text in what into the test's name, so it must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Policies, OverwriteTest,
    ::testing::Values(OverwriteCase{"overwrite", 1, 0, false, 0, "", "", ""},
                      OverwriteCase{"renameAside", 2, 0, false, 0, "", "old", ""},
                      OverwriteCase{"renameAsideKeepsAnEarlierBackupAndTakesTheNextNumber", 2, 0, true, 0, "", "older",
                                    "old"},
                      OverwriteCase{"skip", 3, 0, false, -1, "old", "", ""},
                      OverwriteCase{"askedYes", 0, kAnswerYes, false, 0, "", "", ""},
                      OverwriteCase{"askedNo", 0, kAnswerNo, false, 0, "", "old", ""},
                      OverwriteCase{"askedNoWithAnEarlierBackup", 0, kAnswerNo, true, 0, "", "older", "old"},
                      OverwriteCase{"askedCancel", 0, kAnswerCancel, false, -1, "old", "", ""}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return info.param.what; });

TEST_F(OutputFilesTest, OutputThatIsTheSourceByAnotherSpellingIsNeverOverwritten) {
    SetPrefInt("overall.task.overwrite", 1);
    const std::string source = dir.file("clip.mkv");
    ASSERT_TRUE(WriteFile(source, "media"));
    Task* task = Queue(source);
    task->state = TaskState::Encoding;
    // The "/./" makes the two paths differ as text, so comparing strings would miss the match and
    // policy 1 would delete the source. This ends in Error, not Skipping.
    EXPECT_EQ(-1, CheckOutputWritable(task, dir.path() + "/./clip.mkv", true));
    EXPECT_EQ("media", ReadFile(source));
    EXPECT_EQ(TaskState::Error, task->state);
}

TEST_F(OutputFilesTest, RenamePostfixGoesBeforeTheExtensionOrAtTheEnd) {
    SetPrefInt("overall.task.overwrite", 2);
    ASSERT_TRUE(WriteFile(dir.file("movie.mp4"), "a"));
    ASSERT_TRUE(WriteFile(dir.file("movie"), "b"));
    EXPECT_EQ(OutputMovedAside, HandleExistingOutput(dir.file("movie.mp4"), true));
    EXPECT_EQ(OutputMovedAside, HandleExistingOutput(dir.file("movie"), true));
    EXPECT_EQ("a", ReadFile(dir.file("movie_old.mp4")));
    EXPECT_EQ("b", ReadFile(dir.file("movie_old")));
    // The earlier call moved the file away, so the name is free again.
    EXPECT_EQ(OutputAbsent, HandleExistingOutput(dir.file("movie.mp4"), true));
}

TEST_F(OutputFilesTest, KeptAnswerIsNotAskedAgainAndTheLastTaskIsNeverAskedToKeep) {
    SetPrefInt("overall.task.overwrite", 0);
    host.Answer(HostEvent::AskYesNoCancel, kAnswerYes);
    host.Answer(HostEvent::AskYesNo, 1);
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"}) ASSERT_TRUE(WriteFile(dir.file(name), "x"));

    EXPECT_EQ(OutputDeleted, HandleExistingOutput(dir.file("a.mkv"), false));
    // The second argument says whether this is the last task. With false the first call asked both
    // what to do and whether to keep the answer; this call uses the kept one, so each count stays
    // at 1.
    EXPECT_EQ(OutputDeleted, HandleExistingOutput(dir.file("b.mkv"), false));
    EXPECT_EQ(1u, host.Events(HostEvent::AskYesNoCancel).size());
    EXPECT_EQ(1u, host.Events(HostEvent::AskYesNo).size());
    EXPECT_NE(std::string::npos, host.Texts(HostEvent::AskYesNoCancel)[0].find(dir.file("a.mkv")));

    TheEngineState().overwriteAnswer = 0;  // a new queue run
    host.Clear();
    EXPECT_EQ(OutputDeleted, HandleExistingOutput(dir.file("c.mkv"), true));
    EXPECT_EQ(1u, host.Events(HostEvent::AskYesNoCancel).size());
    EXPECT_TRUE(host.Events(HostEvent::AskYesNo).empty());
    // For the last task there is nothing left to keep an answer for, so it is asked once and
    // nothing is stored.
    EXPECT_EQ(0, TheEngineState().overwriteAnswer);
}

TEST_F(OutputFilesTest, NullOutputsAreAcceptedWithoutTouchingAnything) {
    SetPrefInt("overall.task.overwrite", 1);
    Task* task = Queue(dir.file("in.avi"));
    for (const char* name : {"NUL", "/dev/null"}) EXPECT_EQ(0, CheckOutputWritable(task, name, true)) << name;
    struct stat st{};
    // Policy 1 deletes existing outputs, so the device is looked at afterwards: it must still be a
    // character device and not gone or replaced by a regular file.
    ASSERT_EQ(0, stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty());
    EXPECT_EQ("/dev/null", ToolOutputPath("NUL"));
}

TEST_F(OutputFilesTest, MissingFoldersAreMadeAndTheProbeLeavesNoFile) {
    Task* task = Queue(dir.file("in.avi"));
    const std::string file = dir.file("new/sub/out.mkv");
    EXPECT_EQ(0, CheckOutputWritable(task, file, true));
    EXPECT_TRUE(IsDirectory(dir.file("new/sub").c_str()));
    // Trying out whether the file can be written creates the folders for good but not the file.
    EXPECT_FALSE(Exists(file));
}

TEST_F(OutputFilesTest, BackslashIsACharacterOfTheNameAndMakesNoFolder) {
    SetPrefInt("overall.task.overwrite", 2);
    Task* task = Queue(dir.file("in.avi"));
    const std::string file = dir.file("back\\slash.mkv");
    EXPECT_EQ(0, CheckOutputWritable(task, file, true));
    // Were the backslash taken for a separator, a folder "back" would now exist.
    EXPECT_FALSE(Exists(dir.file("back")));
    ASSERT_TRUE(WriteFile(file, "old"));
    EXPECT_EQ(OutputMovedAside, HandleExistingOutput(file, true));
    EXPECT_EQ("old", ReadFile(dir.file("back\\slash_old.mkv")));
}

TEST_F(OutputFilesTest, FolderThatCannotBeMadeFailsTheTask) {
    // Below a regular file no folder can exist, whoever runs the test.
    ASSERT_TRUE(WriteFile(dir.file("plain"), "x"));
    Task* task = Queue(dir.file("in.avi"));
    task->state = TaskState::Encoding;
    EXPECT_EQ(-1, CheckOutputWritable(task, dir.file("plain/sub/out.mkv"), true));
    EXPECT_EQ(TaskState::Error, task->state);
    ASSERT_FALSE(host.Texts(HostEvent::ErrorMessage).empty());
    // The message names the folder that could not be made, not the output file.
    EXPECT_NE(std::string::npos, host.Texts(HostEvent::ErrorMessage)[0].find(dir.file("plain/sub")));
    EXPECT_EQ("x", ReadFile(dir.file("plain")));
}

TEST_F(OutputFilesTest, UnusableTempFolderFallsBackToTheProgramFolder) {
    SetPrefString("overall.task.tempdir", "");
    EXPECT_TRUE(CheckTempDir());
    // The fallback is stored in the preference, so whoever reads the setting later gets the folder
    // that was tested.
    EXPECT_EQ(GetAppPath(), GetPrefString("overall.task.tempdir"));
    EXPECT_FALSE(Exists(GetAppPath() + "kzstream.tmp"));

    SetPrefString("overall.task.tempdir", (dir.path() + "/").c_str());
    // A file that already has the probe's name must survive the check with its contents.
    ASSERT_TRUE(WriteFile(dir.file("kzstream.tmp"), "someone else's"));
    EXPECT_TRUE(CheckTempDir());
    EXPECT_EQ("someone else's", ReadFile(dir.file("kzstream.tmp")));
}

TEST_F(OutputFilesTest, AFolderTheUserSetThatCannotTakeFilesFailsAndIsKept) {
    ASSERT_TRUE(WriteFile(dir.file("plain"), "x"));
    // The first folder does not exist and the second would lie below a regular file. Neither is
    // replaced by the program folder, and the absent one is not created, unlike the folders of an
    // output.
    for (const std::string& folder : {dir.file("absent/"), dir.file("plain/")}) {
        SetPrefString("overall.task.tempdir", folder.c_str());
        EXPECT_FALSE(CheckTempDir()) << folder;
        EXPECT_EQ(folder, GetPrefString("overall.task.tempdir")) << "the user's setting stays";
    }
    EXPECT_FALSE(Exists(dir.file("absent")));
}

TEST_F(OutputFilesTest, FinalNameIsTheStoredDestinationOrTheJobsFileWhileRunning) {
    Task* task = Queue(dir.file("in.avi"));
    EXPECT_EQ("", GetOutputFileName(task, true));
    SetString(&task->destFile, dir.file("chosen.mkv").c_str());
    EXPECT_EQ(dir.file("chosen.mkv"), GetOutputFileName(task, true));
    EXPECT_EQ("", GetOutputFileName(nullptr, false));

    // Without a stored name the job's final name is formed at the naming phase, which is then restored.
    SetString(&task->destFile, nullptr);
    TranscodeJob job;
    job.task = task;
    job.phase = JobEncoding;
    task->job = &job;
    // rfind with position 0 looks only at the start, so this checks that the name begins with
    // "in." in the source's folder and leaves the extension open.
    EXPECT_EQ(0u, GetOutputFileName(task, true).rfind(dir.file("in."), 0));
    EXPECT_EQ(JobEncoding, job.phase);
    task->state = TaskState::Encoding;
    job.outputFile = dir.file("in.part.mkv");
    // With false, a running task gives the file the job is writing at the moment, here the ".part"
    // name.
    EXPECT_EQ(job.outputFile, GetOutputFileName(task, false));
    // The job is a local variable and the queued task outlives it, so the pointer must not stay
    // behind.
    task->job = nullptr;
}

}  // namespace
