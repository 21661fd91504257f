// The status, queue report and extension pages of the real program in
// headless Chromium on a virtual display, while it transcodes a lavfi clip
// (tests/app/report_pages_browser.py does the browsing).
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportPagesInBrowser, StatusReportAndExtensionPages) {
    VELQ_REQUIRE_TOOL("chromedriver");
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string shots = std::string(VELQ_BINARY_DIR) + "/report_pages_shots";
    ProgramResult run = RunProgram({VELQ_SOURCE_DIR "/tests/support/run_under_xvfb.sh", "/usr/bin/python3",
                                    VELQ_SOURCE_DIR "/tests/app/report_pages_browser.py", VELQ_PROGRAM, shots},
                                   true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("all checks passed")) << run.output;
}

}  // namespace
