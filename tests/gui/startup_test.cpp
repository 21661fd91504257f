// Start-up without windows: the command line, the user data folder, the
// edition, caption and status texts, and the exit code of a run.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "gui/data_path.h"
#include "gui/gui_events.h"
#include "gui/startup.h"
#include "gui/startup_command_line.h"
#include "gui/startup_thread.h"
#include "gui/system_info.h"
#include "gui/win_main.h"
#include "tests/gui/shell_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using shell_test::ShellTest;
using shell_test::Trace;

// The line gives six tokens: the leading and doubled blanks make no empty ones, the quotes are
// taken off but remembered in the quoted flag, and a quote left open runs to the end of the line.
TEST(CommandLineSplit, BlanksSeparateAndQuotesKeepBlanksWithoutBeingKeywords) {
    auto tokens = SplitCommandLine("  -assume  no \"/media/my clip.mp4\" x.mp4 \"-start\" \"open end");
    ASSERT_EQ(6u, tokens.size());
    EXPECT_EQ("-assume", tokens[0].text);
    EXPECT_FALSE(tokens[0].quoted);
    EXPECT_EQ("/media/my clip.mp4", tokens[2].text);
    EXPECT_TRUE(tokens[2].quoted);
    EXPECT_EQ("-start", tokens[4].text);
    EXPECT_TRUE(tokens[4].quoted);
    EXPECT_EQ("open end", tokens[5].text);
    EXPECT_TRUE(SplitCommandLine("").empty());
    EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

// The shell has already taken the quotes away, so a blank inside an argument stands for them: "-my
// clip.mp4" counts as quoted and can be a file name though it begins with a dash. The program's
// name in argv[0] is left out, hence two tokens from three arguments.
TEST(CommandLineSplit, ArgumentsWithBlanksAreQuotedTokens) {
    char a0[] = "velquarion", a1[] = "-exit", a2[] = "-my clip.mp4";
    char* argv[] = {a0, a1, a2, nullptr};
    auto tokens = TokensFromArgv(3, argv);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_FALSE(tokens[0].quoted);
    EXPECT_TRUE(tokens[1].quoted);
}

TEST_F(ShellTest, CommandLineKeywordsValuesAndFilesByPass) {
    // Keywords must match in case, but the answers after -assume need not: "-Start" is unknown
    // while "YES" is taken. The last -assume wins. An unknown keyword takes the next plain word as
    // its value, so "bar" after -foo is not queued, yet it does not swallow a following keyword:
    // in "-foo -start a.mp4" the start flag is set and a.mp4 is queued. A quoted "-exit" is a
    // file, and a quoted "no" still serves as a value.
    struct Case {
        const char* line;
        int assumed;
        bool start;
        bool quit;
        std::vector<std::string> files;  // queued in pass 1
    } cases[] = {
        {"-assume no \"/media/my clip.mp4\" x.mp4", AssumeNo, false, false, {"/media/my clip.mp4", "x.mp4"}},
        {"-assume YES", AssumeYes, false, false, {}},
        {"-assume Cancel -assume default", AssumeDefault, false, false, {}},
        {"-assume maybe", AssumeNone, false, false, {}},
        {"-foo bar", AssumeNone, false, false, {}},
        {"-foo -start a.mp4", AssumeNone, true, false, {"a.mp4"}},
        {"-Start -EXIT b.mp4", AssumeNone, false, false, {}},  // unknown words: b.mp4 is a value
        {"-exit -start \"-exit\"", AssumeNone, true, true, {"-exit"}},
        {"-assume \"no\" c.mp4", AssumeNo, false, false, {"c.mp4"}},
        {"-assume", AssumeNone, false, false, {}},
    };
    for (const Case& c : cases) {
        // Both passes must set the same flags, but files are queued in pass 1 alone, so pass 0 has
        // to return 0 and leave the trace empty.
        for (int pass : {0, 1}) {
            // Each parse starts from a clean state; without it the quit flag set by the -exit row
            // would still be on in the row after it, which expects it off.
            ResetStartup();
            Trace().files.clear();
            int queued = ParseCommandLine(c.line, pass);
            EXPECT_EQ(c.assumed, TheStartup().assumedAnswer) << c.line;
            EXPECT_EQ(c.start, TheStartup().startFlag) << c.line;
            EXPECT_EQ(c.quit, quitAfterRun.load()) << c.line;
            std::vector<std::string> expected = pass == 1 ? c.files : std::vector<std::string>{};
            EXPECT_EQ(expected, Trace().files) << c.line << " pass " << pass;
            EXPECT_EQ(static_cast<int>(expected.size()), queued) << c.line;
        }
    }
}

// Repeats are settled differently: the first -plugin is kept, while the last -prefs replaces the
// one before. A -dropbox with no name after it empties the name set earlier.
TEST_F(ShellTest, CommandLineNamesPluginDefinitionsAndDropBox) {
    TheStartup().dropBoxName = "cd.xml";
    ParseCommandLine("-plugin first.dll -plugin second.dll -prefs a.xml -prefs other.xml -dropbox", 0);
    EXPECT_EQ("first.dll", TheStartup().pluginName);
    EXPECT_EQ("other.xml", TheStartup().definitionsFile);
    EXPECT_EQ("", TheStartup().dropBoxName);
}

TEST_F(ShellTest, APresetOnTheCommandLineIsAppliedOnlyOnceTheMainWindowExists) {
    std::string preset = home_.file("p.xml");
    ASSERT_TRUE(WriteFile(preset, "<VelquarionPrefs><node key=\"overall.ui.promptCountDown\">7</node></VelquarionPrefs>"));
    // The value 11 differs from the preset's 7, so the two reads show which pass applied the file:
    // pass 0 leaves 11, pass 1 brings 7.
    SetPrefInt("overall.ui.promptCountDown", 11);
    std::string line = "-preset " + preset;
    ParseCommandLine(line.c_str(), 0);
    EXPECT_EQ(11, GetPrefInt("overall.ui.promptCountDown"));
    ParseCommandLine(line.c_str(), 1);
    EXPECT_EQ(7, GetPrefInt("overall.ui.promptCountDown"));
}

// An empty setting means the standard folder under the configuration folder, and "." gives the
// bare file name. Other text is first tried as the name of an environment variable, and taken as a
// path itself when no such variable is set. A slash is added only where the path does not end in
// one.
TEST_F(ShellTest, DataFolderChoices) {
    std::string config = home_.path() + "/home/.config";
    std::string custom = home_.file("custom");
    setenv("VELQ_TEST_DATA", custom.c_str(), 1);
    struct Case {
        const char* setting;
        std::string expected;
    } cases[] = {
        {"", config + "/velquarion/prefs.xml"},
        {".", "prefs.xml"},
        {"VELQ_TEST_DATA", custom + "/prefs.xml"},
        {"/srv/velq/", "/srv/velq/prefs.xml"},
        {"/srv/velq", "/srv/velq/prefs.xml"},
        {"NO_SUCH_VARIABLE_HERE", "NO_SUCH_VARIABLE_HERE/prefs.xml"},
    };
    for (const Case& c : cases) {
        // A folder once found is kept, so it must be forgotten before each case, or the later
        // settings would have no effect.
        ForgetDataFolder();
        SetPrefString("overall.ui.dataDir", c.setting);
        EXPECT_EQ(c.expected, GetDataPath("prefs.xml")) << "'" << c.setting << "'";
    }
    EXPECT_TRUE(std::filesystem::is_directory(config + "/velquarion")) << "the standard folder is made";
    EXPECT_FALSE(std::filesystem::exists(custom)) << "a chosen folder is not made";
    unsetenv("VELQ_TEST_DATA");
}

// The "." answer is not kept, so the change to /srv/a takes effect at the next call. That folder
// is then kept, and the later change to /srv/b is ignored.
TEST_F(ShellTest, AFolderFoundIsKeptButTheProgramFolderIsAskedAgain) {
    SetPrefString("overall.ui.dataDir", ".");
    EXPECT_EQ("queue.xml", GetDataPath("queue.xml"));
    SetPrefString("overall.ui.dataDir", "/srv/a");
    EXPECT_EQ("/srv/a/queue.xml", GetDataPath("queue.xml"));
    SetPrefString("overall.ui.dataDir", "/srv/b");
    EXPECT_EQ("/srv/a/queue.xml", GetDataPath("queue.xml"));
}

TEST_F(ShellTest, PrefsXmlIsWrittenWhereItWasReadEvenWhenItNamesAnotherFolder) {
    SetPrefString("overall.ui.dataDir", ".");
    // This first call fixes where prefs.xml lives. It has to come before the setting changes, as
    // it does when the program reads the file and finds another folder named inside it.
    EXPECT_EQ("prefs.xml", UserPrefsPath());
    SetPrefString("overall.ui.dataDir", "/srv/elsewhere");  // as the loaded prefs.xml says
    EXPECT_EQ("/srv/elsewhere/queue.xml", GetDataPath("queue.xml"));
    EXPECT_EQ("prefs.xml", UserPrefsPath());
}

// Both variables have to go: either one would be enough to lead to a configuration folder. What
// remains is the bare file name, as with the "." setting.
TEST_F(ShellTest, WithoutAnyHomeTheDataFolderIsTheProgramFolder) {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ("rss.xml", GetDataPath("rss.xml"));
}

TEST_F(ShellTest, AnEditionGetsAFolderOfItsOwn) {
    // The plug-in's name leads to the folder in two steps: kzd_mobile.dll gives the tag "mobile",
    // which belongs to the edition "phone", and that is added to the standard folder's name.
    TheStartup().editionName = EditionNameOf(EditionTagOf("kzd_mobile.dll"));
    EXPECT_EQ(home_.path() + "/home/.config/velquarion-phone/prefs.xml", GetDataPath("prefs.xml"));
}

// The tag is the text after the underscore up to the next dot. A dot before the underscore does
// not count, so "a.b_game" gives "game", and "kzd_unknown.x.dll" stops at "unknown". A tag that
// belongs to no edition gives an empty name.
TEST(StartupTexts, EditionTags) {
    struct Case {
        const char* plugin;
        const char* tag;
        const char* edition;
    } cases[] = {
        {"kzd_phone.dll", "phone", "phone"}, {"kzd_mobile.dll", "mobile", "phone"}, {"kzd_pmp", "pmp", "player"},
        {"a.b_game", "game", "console"},           {"kzd_.dll", "", ""},                  {"kzd", "", ""},
        {"", "", ""},                        {"kzd_unknown.x.dll", "unknown", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tag, EditionTagOf(c.plugin)) << c.plugin;
        EXPECT_EQ(c.edition, EditionNameOf(c.tag)) << c.plugin;
    }
    // A tag is cut at 31 characters, here from 40.
    EXPECT_EQ(31u, EditionTagOf(("kzd_" + std::string(40, 'x')).c_str()).size());
}

// A leading dot means "use the rest as it stands". Without it, "My Converter" and an empty caption
// both give way to the program's own title, while "Velquarion Home" is kept.
TEST(StartupTexts, Captions) {
    EXPECT_EQ("My Converter", BuildCaption(".My Converter"));
    EXPECT_EQ("Velquarion x64 2026 build 5306", BuildCaption("My Converter"));
    EXPECT_EQ("Velquarion x64 2026 build 5306", BuildCaption(""));
    EXPECT_EQ("Velquarion Home", BuildCaption("Velquarion Home"));
}

// The processor's name is cut at the "@" before its clock rate, and the blank before it stays; an
// "@" in first place cuts nothing. The graphics card's name is what stands between the angle
// brackets, or all that follows "<" when no ">" closes it.
TEST(StartupTexts, ProcessorAndGpuNames) {
    EXPECT_EQ("Intel Xeon ", ProcessorStatusText("Intel Xeon @ 2.20GHz", ""));
    EXPECT_EQ("AMD EPYC 7B13", ProcessorStatusText("AMD EPYC 7B13", ""));
    EXPECT_EQ("@home CPU", ProcessorStatusText("@home CPU", ""));
    EXPECT_EQ("CPU / GeForce", ProcessorStatusText("CPU", "GeForce"));
    EXPECT_EQ("GeForce 9600 GT", GpuNameOf("found 1 device\n<GeForce 9600 GT> cc 1.1\n"));
    EXPECT_EQ("Quadro", GpuNameOf("<Quadro"));
    EXPECT_EQ("", GpuNameOf("no CUDA device"));
    EXPECT_FALSE(DetectCudaGpu()) << "this machine has no CUDA library";
}

TEST(StartupTexts, SystemInformation) {
    CpuInfo cpu;
    cpu.name = "Test CPU";
    cpu.clockMHz = 2400;
    cpu.logicalCount = 8;
    cpu.cores = 4;
    cpu.sse2 = cpu.ssse3 = cpu.sse42 = 1;
    // The text is compared whole, which also proves what is left out: there is no cache line and
    // no GPU line while those figures are not given, and just the instruction sets that were set
    // are listed.
    EXPECT_EQ("\n\nTest CPU (2400Mhz)\nCPU Number: 8  CPU Cores: 4\nCPU SIMD: SSE2 SSSE3 SSE4.2\n", FormatSystemInfo(cpu, ""));
    cpu.l1Cache = 32;
    cpu.l2Cache = 256;
    cpu.l3Cache = 8192;
    std::string text = FormatSystemInfo(cpu, "<GT 9600>");
    EXPECT_NE(std::string::npos, text.find("CPU Cache: L1 32KB L2 256KB L3 8192KB\n"));
    EXPECT_NE(std::string::npos, text.find("\nGPU: <GT 9600>\n"));
}

// The failed count decides: two good files out of three still give kExitRunFailed, and a run that
// had nothing to do is a success.
TEST(RunExitCodes, ARunWithAFailedTaskIsNotASuccess) {
    struct Case {
        int processed, output, failed;
        int code;
    } cases[] = {{3, 3, 0, 0}, {3, 0, 3, kExitRunFailed}, {3, 2, 1, kExitRunFailed}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        RunStats stats;
        stats.processedFiles = c.processed;
        stats.outputFiles = c.output;
        stats.errorFiles = c.failed;
        EXPECT_EQ(c.code, RunExitCode(stats)) << c.failed << " of " << c.processed << " failed";
    }
}

TEST(TaskBalloons, OneDoneBalloonASecondAndTheStopAndSkipTitles) {
    // BalloonTitle keeps the second of its last balloon here, and -1 matches no real one. 5000 and
    // 5900 ms both fall in second 5, so the second call gives no title; 6000 ms begins second 6
    // and gives one again.
    int64_t last = -1;
    EXPECT_EQ(" #1", BalloonTitle(1, 5000, last, 1)) << "no string table loaded: the title is the format alone";
    EXPECT_EQ("", BalloonTitle(1, 5900, last, 2)) << "the same second";
    EXPECT_EQ(" #3", BalloonTitle(3, 6000, last, 3));
    EXPECT_EQ("", BalloonTitle(9, 9000, last, 3)) << "an error has no balloon";
}

}  // namespace
