// The pure parts of text commands and run control: splitting, the "seek" and
// "preview" arguments, the player-command filter, the allow-list of commands
// from the network and downloaded documents, and the number of queue workers.
#include "core/run/queue_run.h"
#include "gui/run_control.h"
#include "gui/slave_player.h"
#include "gui/text_commands.h"

#include <gtest/gtest.h>

namespace {

// Only one blank is used up by the split, so "seek  10" keeps " 10" as its argument, and later
// blanks stay in a path such as "/a b/c.xml".
TEST(TextCommandTest, TheVerbIsTheFirstWordAndTheArgumentEverythingAfterTheFirstBlank) {
    struct Case {
        const char* text;
        const char* verb;
        const char* argument;
        // Tells "add_file " from "add_file": both have an empty argument, but only the first has a
        // blank after the verb.
        bool hasArgument;
    } cases[] = {
        {"transcode", "transcode", "", false},
        {"show time", "show", "time", true},
        {"seek  10", "seek", " 10", true},
        {"load_ui /a b/c.xml", "load_ui", "/a b/c.xml", true},
        {"add_file ", "add_file", "", true},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        TextCommand command = SplitTextCommand(c.text);
        EXPECT_EQ(c.verb, command.verb) << c.text;
        EXPECT_EQ(c.argument, command.argument) << c.text;
        EXPECT_EQ(c.hasArgument, command.hasArgument) << c.text;
    }
}

// A leading sign or blank makes the position relative, type 0; a bare number gives type 2. So "
// 10" moves by ten seconds, while "90" names a place.
TEST(TextCommandTest, SeekArguments) {
    struct Case {
        const char* argument;
        float seconds;
        int type;
    } cases[] = {{"+10", 10.0f, 0}, {" 10", 10.0f, 0}, {"-10", -10.0f, 0}, {"90", 90.0f, 2}, {"2.5", 2.5f, 2}};
    for (const Case& c : cases) {
        SeekRequest seek;
        // Fatal on failure, because the fields are only worth reading after a successful parse.
        ASSERT_TRUE(ParseSeekArgument(c.argument, &seek)) << c.argument;
        EXPECT_FLOAT_EQ(c.seconds, seek.seconds) << c.argument;
        EXPECT_EQ(c.type, seek.type) << c.argument;
    }
    // An empty argument is refused, not read as second 0.
    SeekRequest seek;
    EXPECT_FALSE(ParseSeekArgument("", &seek));
}

TEST(TextCommandTest, PreviewArgumentsAndPlayerOptions) {
    // The first number is the window and the last two are width and height. With the window alone,
    // sized stays false and the size must not be used, hence the fatal check before it is read.
    PreviewArgument sized = ParsePreviewArgument("4194311,0,0,320,480");
    EXPECT_EQ(4194311u, sized.window);
    ASSERT_TRUE(sized.sized);
    EXPECT_EQ(320, sized.width);
    EXPECT_EQ(480, sized.height);
    PreviewArgument bare = ParsePreviewArgument("0");
    EXPECT_EQ(0u, bare.window);
    EXPECT_FALSE(bare.sized);

    // A portrait target is rotated; a colour key is handed on.
    EXPECT_EQ("-nokeepaspect -vf-add rotate=1", PreviewOptions(0, 320, 480, 1));
    // The same rotation mode as above, but 640 is wider than 360, so no rotation is added.
    EXPECT_EQ("-nokeepaspect -colorkey 16", PreviewOptions(16, 640, 360, 1));
    // A size of 0x0 is not portrait and a colour key of 0 means none, which leaves only the fixed
    // option.
    EXPECT_EQ("-nokeepaspect", PreviewOptions(0, 0, 0, 2));
}

// The word "run" is found in any letter case, after leading blanks and after a pausing prefix. A
// line end is refused wherever it stands, even in "seek 1\n" with nothing behind it, since another
// command could follow. The text with a NUL needs its length of 13 spelled out, or it would be cut
// at the NUL and only "seek 1" would be tested.
TEST(TextCommandTest, ThePlayersShellCommandNeverPasses) {
    for (const char* refused : {"run rm -rf ~", "RUN ls", "  run ls", "pausing_keep run ls", "pausing run", "Run", "PAUSING_KEEP Run ls",
                                "\trun ls", "seek 10 0\nrun ls", "get_time_pos\rrun ls", "seek 1\n"})
        EXPECT_FALSE(IsSafePlayerCommand(refused)) << refused;
    // The player ends a command at a NUL as well.
    EXPECT_FALSE(IsSafePlayerCommand(std::string_view("seek 1\0run ls", 13)));
    // "runaway" shows that the whole word is compared, not just its first letters.
    for (const char* passed : {"seek 10 0", "pausing_keep seek 5", "get_time_pos", "runaway", "loadfile a.mp4"})
        EXPECT_TRUE(IsSafePlayerCommand(passed)) << passed;
}

// This list is stricter than the player filter: "mpcmd seek 10" is refused for its verb, although
// the player command in it would pass. Letter case counts here as well, so "transcode" is allowed
// and "Transcode" is not.
TEST(TextCommandTest, RemoteCommandsPassTheAllowList) {
    for (const char* allowed : {"start", "stop", "transcode", "show time", "show cropper", "seek +10", "preview 0",
                                "add_file", "show_ui", "karaoke true", "refresh_rss 1"})
        EXPECT_TRUE(IsRemoteCommandAllowed(allowed)) << allowed;
    // The player's protocol, libraries and files of the sender's choosing, the core's questions, unknown verbs.
    for (const char* refused : {"mpcmd run xterm", "mpcmd seek 10", "load_plugin ../../tmp/evil.so",
                                "load_ui /tmp/evil.xml", "user_input", "Transcode", "format c:"})
        EXPECT_FALSE(IsRemoteCommandAllowed(refused)) << refused;
    // Null is refused like an unknown verb.
    EXPECT_FALSE(IsRemoteCommandAllowed(nullptr));
}

// In these rows the setting and the number of ready tasks both limit the workers, with 2 as the
// ceiling: a setting of 4 with 3 ready tasks gives 2. A setting or a queue of 0 still gives one
// worker, and streaming brings 2 with 5 ready tasks down to one.
TEST(RunControlTest, WorkerCount) {
    struct Case {
        int parallelize, ready;
        bool streaming;
        int workers;
    } cases[] = {{4, 3, false, 2}, {1, 3, false, 1}, {2, 1, false, 1}, {2, 0, false, 1}, {0, 5, false, 1},
                 {2, 5, true, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.workers, QueueWorkerCount(c.parallelize, c.ready, c.streaming))
            << c.parallelize << " " << c.ready << " " << c.streaming;
}

}  // namespace
