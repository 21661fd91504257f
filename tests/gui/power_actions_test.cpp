// The action after the queue with fake systemctl and loginctl programs (the
// real ones would switch the test machine off): each action's command line,
// never forced, and failures reported.
#include "gui/power_actions.h"
#include "tests/gui/fake_systemd.h"

#include <gtest/gtest.h>

namespace {

TEST(FakeSystemdToolsTest, EachActionRunsItsToolWithoutForce) {
    FakeSystemdTools tools;
    const char* expected[] = {"systemctl poweroff\n", "systemctl hibernate\n", "systemctl suspend\n",
                              "systemctl reboot\n", "loginctl terminate-session c7\n"};
    for (int type = 0; type < 5; ++type) {
        tools.clear();
        EXPECT_EQ(0, DoPowerAction(type)) << type;
        EXPECT_EQ(expected[type], tools.calls()) << type;
    }
}

TEST(FakeSystemdToolsTest, UnknownTypesAndRefusingToolsFail) {
    FakeSystemdTools tools;
    EXPECT_EQ(-1, DoPowerAction(5));
    EXPECT_EQ(-1, DoPowerAction(-1));
    EXPECT_EQ("", tools.calls());
    tools.refuse();
    EXPECT_EQ(-1, DoPowerAction(0));
    EXPECT_EQ("systemctl poweroff\n", tools.calls());
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(-1, DoPowerAction(3));
}

}  // namespace
