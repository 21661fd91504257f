// Command-line options built from a table of keys and option texts.
#include "core/prefs/prefs.h"

#include "platform/command_line.h"
#include "tests/core/prefs/pref_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(PrefsTest, OptionTexts) {
    prefs.SetBool("overall.video.enabled", true);
    prefs.SetInt("overall.video.bitrate", 5);
    prefs.SetInt("overall.video.zero", 0);
    prefs.SetString("overall.task.title", "two words");
    prefs.SetString("audioenc.lame.extra", "--nohist");
    prefs.SetFloat("overall.video.scale", 0.5f);
    // A row pairs a key with its option text, and the null pair ends the table.
    const PrefOption table[] = {{"overall.video.enabled", "-copyts"},
                                {"overall.video.bitrate", "-q "},
                                {"overall.video.zero", "-z"},
                                {"audioenc.lame.mode", "-m s|-m j|-m m"},
                                {"overall.video.encoder", "-e"},
                                {"overall.task.title", "--title="},
                                {"audioenc.lame.extra", ""},
                                {"overall.video.scale", "--scale "},
                                {"overall.video.fps", "--fps "},
                                {"overall", "-x"},
                                {"no.key", "-y"},
                                {nullptr, nullptr}};
    // The bool adds its text, 5 follows "-q ", mode 1 picks the second alternative, and the
    // encoder, having no bars, gets its number. The title is quoted for its space, and an empty
    // option text leaves just the value. The zero int, fps at its default, the group and the
    // unknown key add nothing.
    EXPECT_EQ(" -copyts -q 5 -m j -e2 --title=\"two words\" --nohist --scale 0.5", prefs.BuildOptionsSpaced(table));
    // The given character replaces the space before an option. Thirteen characters cover the first
    // two options.
    EXPECT_EQ("+-copyts+-q 5", prefs.BuildOptionsChar(table, '+').substr(0, 13));

    // With a bar, false takes the left text and true the right. An empty left text still leaves
    // its separator, while an empty right one leaves nothing. Without a bar, false adds nothing.
    struct BoolCase {
        const char* option;
        bool value;
        const char* expected;
    } bools[] = {{"-a|-b", false, " -a"}, {"-a|-b", true, " -b"}, {"|-b", false, " "}, {"-a|", true, ""},
                 {"-a", false, ""}};
    for (const BoolCase& c : bools) {
        prefs.SetBool("overall.video.enabled", c.value);
        const PrefOption one[] = {{"overall.video.enabled", c.option}, {nullptr, nullptr}};
        EXPECT_EQ(c.expected, prefs.BuildOptions(one, " ")) << c.option << " " << c.value;
    }
    // A value with quotes of its own comes back whole through the splitter.
    prefs.SetString("overall.task.title", "say \"hi\" now");
    const PrefOption title[] = {{"overall.task.title", "--title="}, {nullptr, nullptr}};
    // The options begin with their separator, so "tool" becomes the first argument by itself.
    std::vector<std::string> argv = CommandLineToArgv("tool" + prefs.BuildOptions(title, " "));
    EXPECT_EQ((std::vector<std::string>{"tool", "--title=say \"hi\" now"}), argv);

    prefs.SetInt("audioenc.lame.mode", 7);
    // Two alternatives answer to 0 and 1. A value past them adds no option, not even a separator.
    const PrefOption past[] = {{"audioenc.lame.mode", "-m s|-m j"}, {nullptr, nullptr}};
    EXPECT_EQ("", prefs.BuildOptions(past, " ")) << "fewer alternatives than the value";
}

}  // namespace
