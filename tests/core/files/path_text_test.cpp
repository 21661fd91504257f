/*
 * Checks the helpers that split and rebuild paths as plain text, for both drive or share paths and
 * slash paths. PathString settles on a separator from the form of the path, and its file name,
 * folder and root replacement all follow from that choice. The free functions cover extensions,
 * drives, rooted paths and line ends.
 */
#include "core/files/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathText, Helpers) {
    PathString win("C:\\media\\clip.avi");
    EXPECT_EQ('\\', win.separator());
    EXPECT_EQ("clip.avi", win.GetFileName());
    EXPECT_EQ("C:\\media\\", win.GetDir());
    PathString posix("/home/u/a.b/clip");
    EXPECT_EQ("clip", posix.GetFileName());
    EXPECT_EQ("/home/u/a.b/", posix.GetDir());
    EXPECT_EQ("", PathString("clip.avi").GetDir());
    // The whole folder part is replaced, not just the drive. A separator is added where the new
    // root lacks one, and "/srv/out/" below does not get a second.
    win.ReplaceRoot("D:\\done");
    EXPECT_EQ("D:\\done\\clip.avi", win.text());
    posix.ReplaceRoot("/srv/out/");
    EXPECT_EQ("/srv/out/clip", posix.text());
    PathString bare("clip.avi");
    bare.ReplaceRoot("/srv");
    EXPECT_EQ("/srv/clip.avi", bare.text());
    // Here '\\' is a character of a name; only a drive or share form makes it a separator.
    PathString slashed("/media/back\\slash.mp4");
    EXPECT_EQ('/', slashed.separator());
    EXPECT_EQ("back\\slash.mp4", slashed.GetFileName());
    slashed.ReplaceRoot("/srv");
    EXPECT_EQ("/srv/back\\slash.mp4", slashed.text());
    EXPECT_EQ('\\', PathSeparator("\\\\server\\share\\x.avi"));
    EXPECT_EQ('/', PathSeparator("back\\slash.mp4"));

    EXPECT_EQ("mkv", GetFileExt("/a/b.c.mkv"));
    // Without a dot the whole name comes back, so the result alone does not prove that there is an
    // extension; HasExtension makes that distinction.
    EXPECT_EQ("noext", GetFileExt("noext"));
    EXPECT_EQ("noext", RemoveExtension("noext"));
    EXPECT_EQ("/a/b.c", RemoveExtension("/a/b.c.mkv"));
    EXPECT_EQ("media\\x", StripDrive("C:\\media\\x"));
    EXPECT_EQ("/media/x", StripDrive("/media/x"));
    EXPECT_EQ("ab", JoinStrings("a", "b"));
    EXPECT_EQ("first", ReadLine("first\r\nsecond"));
    EXPECT_EQ("only", ReadLine("only"));
}

TEST(PathText, ExtensionsAndRoots) {
    // An empty extension matches only a name that ends in a dot: "/a/clip." has it and "/a/clip"
    // does not. A dot in a folder name, as in "/a.wav/clip", does not count.
    struct Case {
        const char* path;
        const char* extension;
        bool has;
    } cases[] = {
        {"/cd/Track01.CDA", "cda", true}, {"/a.wav/clip", "wav", false}, {"/a/clip.wave", "wav", false},
        {"/a/clip.", "", true},           {"/a/clip", "", false},        {"x.Xml", "xml", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.has, HasExtension(c.path, c.extension)) << c.path;
    // A drive letter is enough, even without a separator as in "c:a", while a single leading
    // backslash is not.
    for (const char* rooted : {"/srv/a", "C:\\a", "c:a", "\\\\server\\share"}) EXPECT_TRUE(IsRootedPath(rooted)) << rooted;
    for (const char* relative : {"a/b", "", "\\a", "http://h/x"}) EXPECT_FALSE(IsRootedPath(relative)) << relative;
}

}  // namespace
