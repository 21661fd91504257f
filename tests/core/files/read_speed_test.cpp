#include "core/files/read_speed.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

TEST(ReadSpeed, ReadsUpToTheAmountAndFailsQuietly) {
    TempDir dir;
    const std::string path = dir.path() + "/block.bin";
    WriteFile(path, std::string(3 << 20, 'x'));
    EXPECT_GT(MeasureReadSpeed(path.c_str(), 2048), 0.0f);
    EXPECT_GT(MeasureReadSpeed(path.c_str(), 1 << 20), 0.0f);  // more than the file holds
    EXPECT_EQ(0.0f, MeasureReadSpeed((dir.path() + "/missing").c_str(), 1024));
    WriteFile(dir.path() + "/empty", "");
    EXPECT_EQ(0.0f, MeasureReadSpeed((dir.path() + "/empty").c_str(), 1024));
    EXPECT_GT(MeasureReadSpeed(path.c_str(), -1), 0.0f);  // the whole file
}

// A FIFO without a writer, a device without an end and a folder are no files
// to time: each answers at once.
TEST(ReadSpeed, TakesRegularFilesOnly) {
    TempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()})
        EXPECT_EQ(0.0f, MeasureReadSpeed(path.c_str(), -1)) << path;
}

}  // namespace
