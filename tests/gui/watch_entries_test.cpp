// The texts of watched folders: entries made by the dialogs, cut again by the
// watcher, the ';'-joined list and the Windows wildcards.
#include "gui/watch_entries.h"

#include <gtest/gtest.h>

namespace {

// Checks the text helpers behind watched folders in both directions: folder and wildcard are made
// into one entry, entries are joined into a list, and both steps are undone again. The last test
// matches file names against the patterns. The functions work on text alone, so the folders named
// here need not exist.
TEST(WatchEntriesTest, DialogFieldsGiveFolderSeparatorAndBareWildcard) {
    struct Case {
        const char* folder;
        const char* wildcard;
        const char* entry;
    };
    const Case cases[] = {
        {"/media/in", "*.mkv (Matroska Video)", "/media/in/*.mkv"},
        {"/media/in/", "*.mkv (Matroska Video)", "/media/in/*.mkv"},
        {"/media/in", "", "/media/in/*.*"},
        {"/media/in", "*.*", "/media/in/*.*"},
        {"/media/in", " (odd)", "/media/in/ (odd)"},  // a description only after the first character is cut
        {"/media/in", "clip??.avi", "/media/in/clip??.avi"},
        {"/", "*.mp3 (MPEG-1 Layer 3)", "/*.mp3"},
        {"", "*.mkv", ""},
    };
    // The cut comes at the " (" before the description, and a folder that already ends in a slash
    // gets no second one. Without a folder there is no entry at all.
    for (const Case& c : cases) EXPECT_EQ(c.entry, MakeWatchEntry(c.folder, c.wildcard)) << c.folder << " + " << c.wildcard;
}

TEST(WatchEntriesTest, EntriesAreCutAtTheirLastSeparator) {
    struct Case {
        const char* entry;
        const char* folder;
        const char* pattern;
    };
    // A bare "/media/in" is read as the pattern "in" inside "/media", so a folder needs its final
    // separator to be taken whole. The root keeps its slash, since an empty folder would be left
    // otherwise.
    const Case cases[] = {
        {"/media/in/*.mkv", "/media/in", "*.mkv"},
        {"/media/in/", "/media/in", "*.*"},
        {"/media/in", "/media", "in"},
        {"relative", "relative", "*.*"},
        {"/*.avi", "/", "*.avi"},
    };
    for (const Case& c : cases) {
        const WatchEntry split = SplitWatchEntry(c.entry);
        EXPECT_EQ(c.folder, split.folder) << c.entry;
        EXPECT_EQ(c.pattern, split.pattern) << c.entry;
    }
    // What the dialog makes, the watcher cuts back into its fields.
    const WatchEntry round = SplitWatchEntry(MakeWatchEntry("/a b/c", "*.flac (FLAC)"));
    // The space in the folder survives, because only the wildcard loses its description.
    EXPECT_EQ("/a b/c", round.folder);
    EXPECT_EQ("*.flac", round.pattern);
}

TEST(WatchEntriesTest, TheListSkipsEmptyPartsAndJoinsWithSemicolons) {
    // Splitting at the semicolons gives five parts, three of them empty and dropped.
    EXPECT_EQ((std::vector<std::string>{"/a/*.*", "/b/*.mkv"}), SplitWatchList(";/a/*.*;;/b/*.mkv;"));
    EXPECT_TRUE(SplitWatchList("").empty());
    EXPECT_EQ("/a/*.*;/b/*.mkv", JoinWatchList({"/a/*.*", "/b/*.mkv"}));
    EXPECT_EQ("", JoinWatchList({}));
    // No length limit: every entry of a long list survives.
    std::vector<std::string> many(40, "/a/rather/long/folder/name/for/incoming/files/*.mkv");
    // 40 entries of 51 characters and 39 semicolons make 2079 characters. The entries are all
    // alike, so this also shows that duplicates are kept.
    EXPECT_EQ(many, SplitWatchList(JoinWatchList(many)));
}

TEST(WatchEntriesTest, WildcardsFollowWindowsRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"clip.mkv", "*.*", true},       {"README", "*.*", true},          {"clip.MKV", "*.mkv", true},
        {"Clip.mkv", "*.MKV", true},     {"clip.mkv.part", "*.mkv", false}, {"clip.avi", "*.av", false},
        {"clip01.avi", "clip??.avi", true}, {"clip1.avi", "clip??.avi", false}, {"a.b.c", "*.c", true},
        {"clip", "clip.*", true},        {"clipper", "clip.*", false},     {"x", "*", true},
        {"", "*.mkv", false},            {"[1].mkv", "[1].mkv", true},     {"aXbXc", "a*b*c", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.matches, MatchesWildcard(c.name, c.pattern)) << c.name << " ~ " << c.pattern;
}

}  // namespace
