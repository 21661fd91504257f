// Unfinished output names: where they go, the process they name, and the
// record a job keeps of them while it runs.
#include "core/job/unfinished_outputs.h"

#include "core/files/path_text.h"
#include "kzcommon/file_utils.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The iteration order of a directory is unspecified, so callers compare the result only when it
// holds no entry or one.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST(UnfinishedNames, KeepTheFolderAndTheExtensionAndNameTheirProcess) {
    const struct {
        std::string finalName, unfinished;
    } cases[] = {
        {"/out/clip.mkv", "/out/.clip.part-77-3.mkv"},
        {"/out/a.b/clip", "/out/a.b/.clip.part-77-3"},
        {"/out/back\\slash.mp4", "/out/.back\\slash.part-77-3.mp4"},
        {"clip.mp3", ".clip.part-77-3.mp3"},
        {"C:\\out\\clip.avi", "C:\\out\\.clip.part-77-3.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finalName);
        const std::string name = UnfinishedName(c.finalName, 77, 3);
        EXPECT_EQ(c.unfinished, name);
        // The owner is read from the bare file name. For a name without a separator, as in the
        // clip.mp3 case, rfind gives npos and adding 1 wraps to 0, so substr keeps the whole name.
        EXPECT_EQ(77, UnfinishedNameOwner(name.substr(name.rfind(PathSeparator(name)) + 1)));
    }
    // Each name breaks one part of the pattern: no leading dot, no second number, letters for the
    // process, text after the extension, a letter stuck to the last number, and no stem before
    // ".part".
    for (const char* notOurs : {"clip.part-77-3.mkv", ".clip.part-77.mkv", ".clip.part-x-3.mkv",
                                ".clip.part-77-3.mkv.bak", ".clip.part-77-3x", ".part-77-3.mkv"})
        EXPECT_EQ(-1, UnfinishedNameOwner(notOurs)) << notOurs;
}

TEST(UnfinishedNames, HandedOutOnceBetweenBeginAndEndAndRecordedMeanwhile) {
    TempDir dir;
    const std::string folder = dir.file("records/");
    ASSERT_EQ(0, MakeDir(folder.c_str()));
    UnfinishedOutputs outputs;
    EXPECT_EQ("/out/clip.mkv", outputs.NameFor("/out/clip.mkv")) << "not begun";
    outputs.Begin(folder);
    const std::string name = outputs.NameFor("/out/clip.mkv");
    // The first 5 characters are "/out/", which leaves the bare name that UnfinishedNameOwner
    // expects.
    EXPECT_EQ(getpid(), UnfinishedNameOwner(name.substr(5)));
    EXPECT_EQ(name, outputs.NameFor("/out/clip.mkv"));
    EXPECT_EQ("/out/clip.mkv", outputs.FinalNameOf(name));
    const std::string second = outputs.NameFor("/out/clip.1.mp3");
    EXPECT_NE(name, second);
    UnfinishedOutputs other;
    other.Begin(folder);
    EXPECT_NE(name, other.NameFor("/out/clip.mkv")) << "two jobs of one final name never share a file";
    other.End();

    const std::vector<std::string> records = FolderNames(folder);
    ASSERT_EQ(1u, records.size()) << "the other job's record went with its end";
    EXPECT_EQ(getpid(), UnfinishedRecordOwner(records[0]));
    // The record holds one unfinished name to a line, in the order they were handed out. The
    // repeated request for clip.mkv added no second line.
    EXPECT_EQ(name + "\n" + second + "\n", ReadFile(folder + records[0]));
    outputs.End();
    EXPECT_EQ(std::vector<std::string>{}, FolderNames(folder));
    EXPECT_EQ("/out/clip.mkv", outputs.NameFor("/out/clip.mkv")) << "ended";
    // The list of names outlives End. It holds two entries because the repeated request and the
    // ones made before Begin and after End added nothing.
    EXPECT_EQ(2u, outputs.Names().size());
}

}  // namespace
