// The program in the normal mode with two clips queued: a screenshot of the
// virtual display, read by tesseract, shows the queued names, the preview
// and summary tabs and the information tree's resolution line.
#include "tests/app/program_screen.h"
#include "tests/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramMainWindow, TheNormalModeShowsTheQueueThePagesAndTheTree) {
    for (const char* tool : {"ffmpeg", "import", "tesseract"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    TempDir home;
    ASSERT_NO_FATAL_FAILURE(program_screen::WriteUserPrefs(
        home, "<node key=\"overall.httpd.enabled\">false</node><node key=\"overall.ui.mode\">1</node>"));
    ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    const std::string first = MakeClip(home.path(), "kilo", spec), second = MakeClip(home.path(), "lima", spec);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::string text;
    ASSERT_NO_FATAL_FAILURE(program_screen::ReadProgramScreen(home, {first, second}, text));
    for (const char* item : {"kilo.mkv", "lima.mkv", "Preview", "Summary", "Resolution: 320x240", "2 queued"})
        EXPECT_NE(std::string::npos, text.find(item)) << item << " in:\n" << text;
}

}  // namespace
