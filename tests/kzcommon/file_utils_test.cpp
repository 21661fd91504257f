/*
 * Runs file, path, registry, XML and volume helpers and checks their results, using real files
 * where a helper works on disk. A test that writes files builds its paths from its own TempDir, so
 * no test depends on files left by another. The registry lookup reads a text file under that
 * folder's home directory, which is why one test writes the file first and then queries it. The
 * browse hook is shared by the whole process, so the test that installs it also removes it.
 */
#include "kzcommon/file_utils.h"

#include "kzcommon/registry.h"
#include "kzcommon/xml_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

TEST(FileUtils, SaveLoadAndRemove) {
    TempDir dir;
    std::string path = dir.file("a.txt");
    std::string text;
    // Success returns the number of bytes read, as the 3000 below shows, so a failed load has to
    // be negative.
    EXPECT_LT(LoadTextFile(path.c_str(), text), 0);
    ASSERT_EQ(0, SaveTextFile(path.c_str(), "first"));
    // The second save replaces the first: a load gives 3000 bytes, where appending to "first"
    // would give 3005.
    ASSERT_EQ(0, SaveTextFile(path.c_str(), std::string(3000, 'x')));
    EXPECT_EQ(3000, LoadTextFile(path.c_str(), text));
    // Whole kilobytes are rounded down: 3000 / 1024 is about 2.9 and reads as 2.
    EXPECT_EQ(2u, GetFileKB(path.c_str()));
    EXPECT_EQ(3000, GetFileBytes(path.c_str()));
    EXPECT_TRUE(FileExist(path.c_str()));
    EXPECT_FALSE(IsDirectory(path.c_str()));
    EXPECT_EQ(0, RemoveFile(path.c_str(), 100));
    EXPECT_FALSE(FileExist(path.c_str()));
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ("home", entry.path().filename().string());
}

TEST(FileUtils, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    std::string sub = dir.file("ro");
    // Neither "ro" nor "ro/deep" exists yet, so MakeDir has to create the parents too; the file
    // below is then saved in "ro".
    ASSERT_EQ(0, MakeDir((sub + "/deep/er").c_str()));
    std::string path = sub + "/f.txt";
    ASSERT_EQ(0, SaveTextFile(path.c_str(), "old"));
    // Without write permission on the folder no new entry can be made in it, though f.txt itself
    // stays writable. A save that opened f.txt in place would succeed and lose the old text.
    chmod(sub.c_str(), 0555);
    // Root is not held back by permission bits, so for root the save goes through and the file
    // must read "new".
    bool root = geteuid() == 0;
    int rc = SaveTextFile(path.c_str(), "new");
    // Write permission has to return before the folder is cleaned up, since deleting f.txt needs
    // it.
    chmod(sub.c_str(), 0755);
    if (!root) {
        EXPECT_NE(0, rc);
    }
    std::string text;
    LoadTextFile(path.c_str(), text);
    EXPECT_EQ(root ? "new" : "old", text);
    EXPECT_NE(0, SaveTextFile((dir.file("missing") + "/x.txt").c_str(), "x"));
}

TEST(FileUtils, PathKinds) {
    struct Case {
        const char* path;
        int network, capture;
    } cases[] = {{"http://host/a.mp4", 1, 0}, {"mms://host/s", 1, 0},     {"\\\\server\\share\\a.avi", 1, 0},
                 {"dshow://vdev=cam", 0, 1},  {"/home/u/a.mkv", 0, 0},    {"dvd", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.network, IsNetworkPath(c.path)) << c.path;
        EXPECT_EQ(c.capture, IsCapDevicePath(c.path)) << c.path;
    }
    EXPECT_TRUE(IsDriveValid("/tmp/whatever"));
    // The top folder decides: /tmp is enough for the path above, whatever follows it.
    EXPECT_FALSE(IsDriveValid("/no-such-top-folder/x"));
    EXPECT_EQ('/', GetAppPath().back());
}

TEST(FileUtils, BrowseHookAndRegistry) {
    TempDir dir;
    std::string path = "/start";
    EXPECT_EQ(0, BrowseForPath("title", path));
    SetBrowseForPathHook([](const char*, std::string& p) {
        p = "/chosen";
        return 1;
    });
    EXPECT_GT(BrowseForPath("title", path), 0);
    EXPECT_EQ("/chosen", path);
    // The hook would otherwise stay in place for later tests in the same process.
    SetBrowseForPathHook(nullptr);

    char out[32];
    EXPECT_EQ(-1, ReadRegKey("SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion", out, sizeof out));
    std::filesystem::create_directories(dir.path() + "/home/.config/velquarion");
    // A line holds key, value name and data, separated by tabs. The data may contain blanks, and
    // the CR LF is not part of it.
    WriteFile(dir.path() + "/home/.config/velquarion/registry",
              "SOFTWARE\\Mozilla\\Mozilla Firefox\tCurrentVersion\t115.0 (en-US)\r\n");
    ASSERT_EQ(0, ReadRegKey("SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion", out, sizeof out));
    EXPECT_STREQ("115.0 (en-US)", out);
    // A short buffer cuts the value but is no failure: size 4 leaves room for "115" and the
    // terminator.
    ASSERT_EQ(0, ReadRegKey("SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion", out, 4));
    EXPECT_STREQ("115", out);
}

TEST(XmlText, HeaderAndEscaping) {
    std::string out;
    // The quote in the file name must become &quot;, or it would end the href attribute early. All
    // three writers append to the same string; WriteXmlString copies its text unchanged, so markup
    // goes through it and data through WriteXmlEscaped.
    WriteXmlHeader(out, "utf-8", "a\"b.xsl");
    WriteXmlString(out, "<stats>");
    WriteXmlEscaped(out, "<&>'");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"a&quot;b.xsl\"?>\n"
              "<stats>&lt;&amp;&gt;&apos;",
              out);
}

}  // namespace

#include "kzcommon/volume.h"

namespace {

// There is no sound card on the build machines: the mixer reports itself unavailable.
TEST(Volume, WithoutAMixerReadsUnavailable) {
    int v = GetVolume();
    if (v >= 0) GTEST_SKIP() << "this machine has a mixer";
    EXPECT_EQ(-1, SetVolume(1000));
}

}  // namespace
