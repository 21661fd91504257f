/*
 * Checks the walk over a folder tree and the extension filter it uses. The filter is first tried
 * alone on lists and names. The walk then runs over a real tree with nested folders, links and a
 * folder without permissions, and hands each accepted path to a callback that can stop it. The
 * expected lists are compared in order, so sorting is part of what is tested.
 */
#include "core/files/folder_walk.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FolderWalk, ExtensionList) {
    // Blanks and a leading dot are trimmed and empty items dropped, so the seven-part look of this
    // text comes down to three extensions.
    EXPECT_EQ((std::vector<std::string>{"avi", "mkv", "mp4"}), SplitExtensionList(" avi;;.mkv ; mp4;"));
    EXPECT_TRUE(SplitExtensionList("").empty());
    const std::vector<std::string> list{"avi", "mkv"};
    // Only the part after the last dot counts, without regard to case: "a.b.mkv" is listed and
    // "a.mkv.txt" is not.
    struct Case { const char* name; bool listed; } cases[] = {
        {"a.AVI", true}, {"a.b.mkv", true}, {"a.mkv.txt", false}, {"mkv", false}, {"a.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.listed, HasListedExtension(c.name, list)) << c.name;
    // An empty list lets every extension through, but a name without one is still refused.
    EXPECT_TRUE(HasListedExtension("a.xyz", {}));
    EXPECT_FALSE(HasListedExtension("noext", {}));
}

class FolderWalkTree : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(dir.file("sub").c_str(), 0755);
        mkdir(dir.file("sub/deeper").c_str(), 0755);
        mkdir(dir.file("locked").c_str(), 0755);
        for (const char* name : {"b.avi", "a.mkv", "notes.txt", "noext", "sub/c.avi", "sub/deeper/d.avi",
                                 "locked/hidden.avi"})
            Touch(dir.file(name));
        symlink(dir.path().c_str(), dir.file("sub/loop").c_str());
        symlink(dir.file("b.avi").c_str(), dir.file("z_link.avi").c_str());
        // Comes last, because hidden.avi could not be created in the folder once its permissions
        // are gone.
        chmod(dir.file("locked").c_str(), 0);
    }
    // Gives the permissions back, since the folder's content cannot be removed without them.
    void TearDown() override { chmod(dir.file("locked").c_str(), 0755); }

    // Collects the paths relative to the root. The callback answers false at the file that reaches
    // the limit, so a limit of 2 still records the second file and then ends the walk.
    std::vector<std::string> Walked(int depth, int limit = 100, int* result = nullptr) {
        std::vector<std::string> seen;
        FolderWalk walk;
        walk.depth = depth;
        walk.extensions = {"avi", "mkv"};
        int rc = WalkFolderFiles(dir.path() + "/", walk, [&](const std::string& path) {
            // Cuts the root and one slash. The walk gets the root with a slash at its end, so a
            // doubled slash in the paths would show up here.
            seen.push_back(path.substr(dir.path().size() + 1));
            return static_cast<int>(seen.size()) < limit;
        });
        if (result) *result = rc;
        return seen;
    }

    TempDir dir;
};

TEST_F(FolderWalkTree, DepthOrderLinksAndLimits) {
    bool root = geteuid() == 0;  // root reads the locked folder anyway
    std::vector<std::string> flat{"a.mkv", "b.avi", "z_link.avi"};
    EXPECT_EQ(flat, Walked(0));
    std::vector<std::string> all{"a.mkv", "b.avi"};
    if (root) all.push_back("locked/hidden.avi");
    // Files and folders are sorted together, which puts the content of "sub" before z_link.avi.
    // That link leads to a file and is listed.
    for (const char* name : {"sub/c.avi", "sub/deeper/d.avi", "z_link.avi"}) all.push_back(name);
    EXPECT_EQ(all, Walked(-1));  // the folder link "sub/loop" is not followed
    std::vector<std::string> one = all;
    std::erase(one, "sub/deeper/d.avi");
    // Depth 1 enters "sub" but not "sub/deeper"; depth 0 stays in the root and -1 has no limit.
    EXPECT_EQ(one, Walked(1));
    int rc = 0;
    EXPECT_EQ((std::vector<std::string>{"a.mkv", "b.avi"}), Walked(-1, 2, &rc));
    // A walk ended by its callback returns 1, distinct from the -1 for a folder that cannot be
    // opened.
    EXPECT_EQ(1, rc);
    FolderWalk walk;
    EXPECT_EQ(-1, WalkFolderFiles(dir.file("missing"), walk, [](const std::string&) { return true; }));
}

}  // namespace
