// The program started with clips, a folder and a playlist on its command
// line shows one row per task in the task list: a screenshot of the virtual
// display, read by tesseract, holds every queued name and the queued count.
#include "tests/app/program_screen.h"
#include "tests/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ProgramList, TheWindowShowsEveryQueuedTaskAndTheCount) {
    for (const char* tool : {"ffmpeg", "import", "tesseract"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    TempDir home;
    ASSERT_NO_FATAL_FAILURE(program_screen::WriteUserPrefs(home, "<node key=\"overall.httpd.enabled\">false</node>"));
    ClipSpec spec;
    spec.seconds = 3.0;
    std::string clips[3];
    const char* names[] = {"alpha", "bravo", "charlie"};
    for (int n = 0; n < 3; ++n) ASSERT_FALSE((clips[n] = MakeClip(home.path(), names[n], spec)).empty());
    fs::create_directories(home.file("folder/sub"));
    fs::copy_file(clips[0], home.file("folder/delta.mkv"));
    fs::copy_file(clips[0], home.file("folder/sub/echo.mkv"));
    fs::copy_file(clips[0], home.file("foxtrot.mkv"));
    ASSERT_TRUE(WriteFile(home.file("list.m3u"), "#EXTM3U\n#EXTINF:3,Foxtrot\nfoxtrot.mkv\n"));
    std::string text;
    ASSERT_NO_FATAL_FAILURE(program_screen::ReadProgramScreen(
        home, {clips[0], clips[1], clips[2], home.file("folder"), home.file("list.m3u")}, text));
    for (const char* name : {"alpha.mkv", "bravo.mkv", "charlie.mkv", "delta.mkv", "echo.mkv", "foxtrot.mkv"})
        EXPECT_NE(std::string::npos, text.find(name)) << name << " in:\n" << text;
    EXPECT_NE(std::string::npos, text.find("6 queued")) << text;
    EXPECT_NE(std::string::npos, text.find("Ready")) << text;
}

}  // namespace
