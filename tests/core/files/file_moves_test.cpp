// Copies that never replace: a new file made exclusively, nothing followed
// through a link, nothing left behind when the copy cannot be made.
#include "core/files/file_moves.h"

#include "kzcommon/file_utils.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the file in binary, so the bytes are compared as stored. A file that cannot be opened
// gives an empty string, just like an empty file.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CopyFileNoReplaceTest, CopiesOnlyToANameWhereNothingIs) {
    TempDir dir;
    const std::string from = dir.file("from"), to = dir.file("to");
    // The stream is a temporary, closed at the end of the statement, so all 200000 bytes are
    // written before the copy starts.
    std::ofstream(from) << std::string(200000, 'v');  // more than one block
    EXPECT_EQ(0, CopyFileNoReplace(from, to));
    EXPECT_EQ(std::string(200000, 'v'), Read(to));

    // The source gets other content first; otherwise a replaced target would look the same as a
    // kept one.
    std::ofstream(from) << "newer";
    EXPECT_EQ(-1, CopyFileNoReplace(from, to));
    EXPECT_EQ(std::string(200000, 'v'), Read(to)) << "the file there is kept";

    const std::string victim = dir.file("victim"), link = dir.file("link");
    std::ofstream(victim) << "keep";
    ASSERT_EQ(0, ::symlink(victim.c_str(), link.c_str()));
    EXPECT_EQ(-1, CopyFileNoReplace(from, link));
    EXPECT_EQ("keep", Read(victim)) << "a link is not followed";
    // The link points to nothing, so a check that follows links would find the name free, and
    // creating through it would make "nowhere". The copy must fail because the link itself
    // occupies the name.
    ASSERT_EQ(0, ::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()));
    EXPECT_EQ(-1, CopyFileNoReplace(from, dir.file("dangling")));
    EXPECT_FALSE(FileExist(dir.file("nowhere").c_str()));
}

TEST(CopyFileNoReplaceTest, WhatCannotBeCopiedLeavesNoFile) {
    TempDir dir;
    const std::string from = dir.file("from");
    std::ofstream(from) << "x";
    // Each failure with a reachable target folder is followed by a look at the target, since a
    // target created before the source was checked would stay behind.
    EXPECT_EQ(-1, CopyFileNoReplace(dir.path(), dir.file("folder_copy"))) << "a folder is no regular file";
    EXPECT_FALSE(FileExist(dir.file("folder_copy").c_str()));
    EXPECT_EQ(-1, CopyFileNoReplace(dir.file("absent"), dir.file("copy")));
    EXPECT_FALSE(FileExist(dir.file("copy").c_str()));
    EXPECT_EQ(-1, CopyFileNoReplace(from, dir.file("no/such/folder/copy")));
    EXPECT_EQ(-1, CopyFileNoReplace("", dir.file("copy")));
    EXPECT_EQ(-1, CopyFileNoReplace(from, "/dev/null")) << "a device there is never written";
}

}  // namespace
