// The action after the queue with fake systemctl and loginctl programs on
// PATH (the real ones would switch the test machine off): each action's
// command line, never forced, and failures reported.
#include "gui/power_actions.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

class FakeSystemdToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        log_ = dir_.file("calls.log");
        for (const char* tool : {"systemctl", "loginctl"}) {
            std::string fake = dir_.file(tool);
            ASSERT_TRUE(WriteFile(fake, "#!/bin/sh\necho \"" + std::string(tool) + " $*\" >> '" + log_ +
                                            "'\n[ -e '" + dir_.file("refuse") + "' ] && exit 1\nexit 0\n"));
            ASSERT_EQ(0, chmod(fake.c_str(), 0755));
        }
        setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
        setenv("XDG_SESSION_ID", "c7", 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("XDG_SESSION_ID");
    }
    TempDir dir_;
    std::string oldPath_;
    std::string log_;
};

TEST_F(FakeSystemdToolsTest, EachActionRunsItsToolWithoutForce) {
    const char* expected[] = {"systemctl poweroff\n", "systemctl hibernate\n", "systemctl suspend\n",
                              "systemctl reboot\n", "loginctl terminate-session c7\n"};
    for (int type = 0; type < 5; ++type) {
        std::remove(log_.c_str());
        EXPECT_EQ(0, DoPowerAction(type)) << type;
        EXPECT_EQ(expected[type], ReadFile(log_)) << type;
    }
}

TEST_F(FakeSystemdToolsTest, UnknownTypesAndRefusingToolsFail) {
    EXPECT_EQ(-1, DoPowerAction(5));
    EXPECT_EQ(-1, DoPowerAction(-1));
    EXPECT_EQ("", ReadFile(log_));
    ASSERT_TRUE(WriteFile(dir_.file("refuse"), ""));
    EXPECT_EQ(-1, DoPowerAction(0));
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(-1, DoPowerAction(3));
}

}  // namespace
