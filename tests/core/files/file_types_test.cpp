/*
 * Checks how a path is matched to a row of the file type table, by its extension in either case or
 * by its scheme. Where nothing matches, or the path is null, the answer has id 0 and an empty
 * extension.
 */
#include "core/files/file_types.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTypes, Classification) {
    struct Case {
        const char* path;
        int id;
        const char* ext;
    } cases[] = {{"/m/Song.MP3", 11, "mp3"}, {"/m/a.tar.gz", 0, ""},     {"dvd://1", 44, ""},
                 {"/cd/Track01.CDA", 43, ""}, {"cdda://2", 43, ""},      {"vcd://1", 45, ""},
                 {"dshow://cam", 50, ""},     {"http://h/a.mkv", 40, ""}, {"noext", 0, ""},
                 {"x.mpa", 9, "mpa"},         {nullptr, 0, ""}};
    for (const Case& c : cases) {
        const FileTypeInfo& t = GetFileType(c.path);
        EXPECT_EQ(c.id, t.formatId) << (c.path ? c.path : "(null)");
        EXPECT_STREQ(c.ext, t.extension);
    }
    EXPECT_STREQ("MPEG-1 Audio", GetFileType("a.mpa").description) << "the first mpa row wins";
    // kFileTypeCount - 1 is the last row; one index further gives the answer with id 0 instead of
    // reading past the table.
    EXPECT_STREQ("txt", GetFileTypeByIndex(kFileTypeCount - 1).extension);
    EXPECT_EQ(0, GetFileTypeByIndex(kFileTypeCount).formatId);
}

}  // namespace
