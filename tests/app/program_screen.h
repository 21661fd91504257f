// The window program as a user sees it: started in a home of its own with
// files on its command line, a screenshot of the virtual display once its
// window has settled, then a terminate signal; tesseract reads the picture.
#pragma once

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace program_screen {

// The user's prefs.xml in the home's data folder, with these preference nodes.
inline void WriteUserPrefs(const TempDir& home, const std::string& nodes) {
    const std::string data = home.path() + "/home/.config/velquarion/";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(WriteFile(data + "prefs.xml", "<VelquarionPrefs>" + nodes + "</VelquarionPrefs>"));
}

// The text tesseract reads from the program's window started with these arguments.
inline void ReadProgramScreen(const TempDir& home, const std::vector<std::string>& arguments, std::string& text) {
    const std::string shot = home.file("shot.png");
    std::string quoted;
    for (size_t i = 0; i < arguments.size(); ++i) quoted += " \"$" + std::to_string(i + 2) + "\"";
    std::vector<std::string> command = {"bash", "-c",
                                        "\"$0\"" + quoted + " & pid=$!; sleep 8; "
                                        "import -window root \"$1\"; kill -TERM $pid; wait $pid",
                                        VELQ_PROGRAM, shot};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramResult run = RunProgram(command, true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_TRUE(std::filesystem::exists(shot)) << run.output;
    // The window alone (the empty screen around it trimmed away), larger: it reads better.
    ASSERT_EQ(0, RunProgram({"convert", shot, "-trim", "+repage", "-resize", "300%", shot}).exitCode);
    ProgramResult ocr = RunProgram({"tesseract", shot, "stdout"}, true);
    ASSERT_EQ(0, ocr.exitCode) << ocr.output;
    text = ocr.output;
}

}  // namespace program_screen
