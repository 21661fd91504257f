// The web interface of the real program in headless Chromium, on a virtual
// display: the settings editor, the start page and another site's requests
// (tests/app/web_interface_browser.py does the browsing).
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebInterfaceInBrowser, SettingsStartPageAndOtherSites) {
    VELQ_REQUIRE_TOOL("chromedriver");
    const std::string shots = std::string(VELQ_BINARY_DIR) + "/web_interface_shots";
    ProgramResult run = RunProgram({VELQ_SOURCE_DIR "/tests/support/run_under_xvfb.sh", "/usr/bin/python3",
                                    VELQ_SOURCE_DIR "/tests/app/web_interface_browser.py", VELQ_PROGRAM, shots},
                                   true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("all checks passed")) << run.output;
}

}  // namespace
