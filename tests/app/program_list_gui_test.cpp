// The program started with clips, a folder and a playlist on its command
// line shows one row per task in the task list: a screenshot of the virtual
// display, read by tesseract, holds every queued name and the queued count.
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ProgramList, TheWindowShowsEveryQueuedTaskAndTheCount) {
    for (const char* tool : {"ffmpeg", "import", "tesseract"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    TempDir home;
    const std::string data = home.path() + "/home/.config/velquarion/";
    fs::create_directories(data);
    ASSERT_TRUE(WriteFile(data + "prefs.xml",
                          "<VelquarionPrefs><node key=\"overall.httpd.enabled\">false</node></VelquarionPrefs>"));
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
    const std::string shot = home.file("shot.png");
    // The program in the background, a screenshot once its window has settled, then a terminate signal.
    ProgramResult run = RunProgram({"bash", "-c",
                                    "\"$0\" \"$2\" \"$3\" \"$4\" \"$5\" \"$6\" & pid=$!; sleep 8; "
                                    "import -window root \"$1\"; kill -TERM $pid; wait $pid",
                                    VELQ_PROGRAM, shot, clips[0], clips[1], clips[2], home.file("folder"),
                                    home.file("list.m3u")},
                                   true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_TRUE(fs::exists(shot)) << run.output;
    // The window alone (the empty screen around it trimmed away), larger: it reads better.
    ASSERT_EQ(0, RunProgram({"convert", shot, "-trim", "+repage", "-resize", "300%", shot}).exitCode);
    ProgramResult ocr = RunProgram({"tesseract", shot, "stdout"}, true);
    ASSERT_EQ(0, ocr.exitCode) << ocr.output;
    for (const char* name : {"alpha.mkv", "bravo.mkv", "charlie.mkv", "delta.mkv", "echo.mkv", "foxtrot.mkv"})
        EXPECT_NE(std::string::npos, ocr.output.find(name)) << name << " in:\n" << ocr.output;
    EXPECT_NE(std::string::npos, ocr.output.find("6 queued")) << ocr.output;
    EXPECT_NE(std::string::npos, ocr.output.find("Ready")) << ocr.output;
}

}  // namespace
