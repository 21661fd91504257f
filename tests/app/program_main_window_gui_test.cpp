// The program in the normal mode with two clips queued: a screenshot of the
// virtual display, read by tesseract, shows the queued names, the preview
// and summary tabs and the information tree's resolution line.
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ProgramMainWindow, TheNormalModeShowsTheQueueThePagesAndTheTree) {
    for (const char* tool : {"ffmpeg", "import", "tesseract"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    TempDir home;
    const std::string data = home.path() + "/home/.config/velquarion/";
    fs::create_directories(data);
    ASSERT_TRUE(WriteFile(data + "prefs.xml",
                          "<VelquarionPrefs><node key=\"overall.httpd.enabled\">false</node>"
                          "<node key=\"overall.ui.mode\">1</node></VelquarionPrefs>"));
    ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    const std::string first = MakeClip(home.path(), "kilo", spec), second = MakeClip(home.path(), "lima", spec);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const std::string shot = home.file("shot.png");
    ProgramResult run = RunProgram({"bash", "-c",
                                    "\"$0\" \"$2\" \"$3\" & pid=$!; sleep 8; "
                                    "import -window root \"$1\"; kill -TERM $pid; wait $pid",
                                    VELQ_PROGRAM, shot, first, second},
                                   true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_TRUE(fs::exists(shot)) << run.output;
    ASSERT_EQ(0, RunProgram({"convert", shot, "-trim", "+repage", "-resize", "300%", shot}).exitCode);
    ProgramResult ocr = RunProgram({"tesseract", shot, "stdout"}, true);
    ASSERT_EQ(0, ocr.exitCode) << ocr.output;
    for (const char* text : {"kilo.mkv", "lima.mkv", "Preview", "Summary", "Resolution: 320x240", "2 queued"})
        EXPECT_NE(std::string::npos, ocr.output.find(text)) << text << " in:\n" << ocr.output;
}

}  // namespace
