// Version texts of real tools, read as the encoders read them.
#include "core/tools/encoder.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolVersion, FfmpegBannerUpToItsBuildLine) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    std::string text = GetToolOutput("ffmpeg", "-version", "built with", nullptr);
    EXPECT_TRUE(text.starts_with("ffmpeg version ")) << text;
    EXPECT_EQ(std::string::npos, text.find("configuration:")) << "cut before the build details";
}

TEST(ToolVersion, LameBannerUpToTheFirstEmptyLine) {
    VELQ_REQUIRE_TOOL("lame");
    std::string text = GetToolOutput("lame", "--version", nullptr, nullptr);
    EXPECT_TRUE(text.starts_with("LAME ")) << text;
    EXPECT_NE(std::string::npos, text.find("version")) << text;
    // With no markers given, the first empty line ends the text, and the line break before it is
    // removed too.
    EXPECT_EQ(std::string::npos, text.find('\n')) << "one line: the banner alone";
}

TEST(ToolVersion, StartMarkerSkipsWhatComesBefore) {
    VELQ_REQUIRE_TOOL("x264");
    // The end marker is searched for after the start marker, so line breaks in anything printed
    // earlier don't count and one line remains.
    std::string text = GetToolOutput("x264", "--version", "\n", "x264 ");
    EXPECT_TRUE(text.starts_with("x264 0.")) << text;
}

}  // namespace
