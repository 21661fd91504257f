// The plug-in control over lists a stand-in loader publishes: names, states,
// the name lists it rewrites, configuration and rescans.
#include "core/engine/winamp_plugin_control.h"

#include "core/engine/source_hooks.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls in the order they arrived. It outlives each test, so SetUp empties it.
std::vector<std::string> g_calls;

// Stands in for the plug-in loader: what it was asked, and one plug-in of each kind.
void FakeLoad(const char* folder, const char* disabled, const char* enabled, void*) {
    // One line per load, such as "load /plugins/ [in_a.so] [dsp_a.so]": the folder, then the
    // disabled inputs, then the enabled DSPs.
    g_calls.push_back(std::string("load ") + folder + " [" + disabled + "] [" + enabled + "]");
    // The two lists have opposite senses: a DSP is off unless the enabled list names it, while an
    // input is on unless the disabled list names it. With both lists empty, dsp_a.so is off and
    // in_a.so is on.
    PublishWinampPlugins(WinampDspPlugins, {{"dsp_a.so", "Echo", WinampListNames(enabled, "dsp_a.so")}});
    PublishWinampPlugins(WinampInputPlugins, {{"in_a.so", "", !WinampListNames(disabled, "in_a.so")}});
}

// Gives each test empty name lists and a recording loader. Plug-in lists, hooks, configurer and
// preferences are all global, so TearDown resets every one of them.
class WinampPluginControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThePrefs().Clear();
        // Both name lists are defined without a value, so a test starts with no input disabled and
        // no DSP enabled.
        ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(
                         "<d><node type='node' key='audiosrc'><node type='node' key='winamp'>"
                         "<node type='dir' key='dir'><value>/plugins/</value></node>"
                         "<node type='string' key='disabledInPlugins'/>"
                         "<node type='string' key='enabledDspPlugins'/></node></node></d>",
                         0, "VelquarionPrefs"));
        g_calls.clear();
        // Value-initialised, so the hooks that are not set below stay empty.
        SourceHooks hooks{};
        hooks.loadWinampPlugins = FakeLoad;
        hooks.freeWinampPlugins = [] { g_calls.push_back("free"); };
        SetSourceHooks(hooks);
    }
    void TearDown() override {
        SetSourceHooks({});
        SetWinampPluginConfigurer(nullptr);
        PublishWinampPlugins(WinampDspPlugins, {});
        PublishWinampPlugins(WinampInputPlugins, {});
        ThePrefs().Clear();
    }
    // Returns the plug-in's name, or an empty string when the control answers 0. The buffer is
    // filled beforehand, so a wrong length would bring "untouched" into the result instead of
    // passing unnoticed. The size may be at most 256, the size of the buffer.
    static std::string Name(int kind, int index, int size = 256) {
        char buffer[256] = "untouched";
        const int length = WinampPluginControl(kind, WinampPluginName, index, buffer, size);
        return length ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }
};

TEST_F(WinampPluginControlTest, NamesStatesAndRangesOfBothLists) {
    PublishWinampPlugins(WinampDspPlugins, {{"dsp_a.so", "Echo", true}, {"dsp_b.so", "Gain", false}});
    PublishWinampPlugins(WinampInputPlugins, {{"in_a.so", "Tones", true}, {"in_b.so", "", false}});
    EXPECT_EQ("Echo", Name(WinampDspPlugins, 0));
    EXPECT_EQ("Gain", Name(WinampDspPlugins, 1));
    EXPECT_EQ("", Name(WinampDspPlugins, 2)) << "past the end";
    EXPECT_EQ("", Name(WinampDspPlugins, -1));
    EXPECT_EQ("in_b.so", Name(WinampInputPlugins, 1)) << "without a description, its file";
    EXPECT_EQ("Ech", Name(WinampDspPlugins, 0, 4)) << "cut to the buffer";
    // Asking for a state needs no buffer. The answer 0 stands for a disabled plug-in as well as
    // for an index past the end, so a caller can't tell the two apart by it.
    EXPECT_EQ(1, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 0, nullptr, 0));
    EXPECT_EQ(0, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 1, nullptr, 0));
    EXPECT_EQ(0, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 5, nullptr, 0));
    EXPECT_EQ(0, WinampPluginControl(2, WinampPluginName, 0, nullptr, 0)) << "no such kind";
    EXPECT_EQ(0, WinampPluginControl(WinampDspPlugins, 9, 0, nullptr, 0)) << "no such operation";
}

TEST_F(WinampPluginControlTest, SwitchingRewritesTheDisabledInputsOrTheEnabledDsps) {
    PublishWinampPlugins(WinampDspPlugins, {{"dsp_a.so", "Echo", false}, {"dsp_b.so", "Gain", false}});
    PublishWinampPlugins(WinampInputPlugins, {{"in_a.so", "A", true}, {"in_b.so", "B", true}});
    // Switching takes its new state through the buffer argument: the text "1" turns a plug-in on
    // and null turns it off. The size is 0 in both cases, so it plays no part.
    char on[] = "1";
    WinampPluginControl(WinampInputPlugins, WinampPluginSetEnabled, 1, nullptr, 0);
    EXPECT_STREQ("in_b.so", GetPrefString("audiosrc.winamp.disabledInPlugins"));
    WinampPluginControl(WinampInputPlugins, WinampPluginSetEnabled, 0, nullptr, 0);
    // in_b.so was switched off first but stands second, so the text does not follow the order of
    // switching.
    EXPECT_STREQ("in_a.so;in_b.so", GetPrefString("audiosrc.winamp.disabledInPlugins"));
    // Switching on takes the name out of the disabled list and leaves the other name in place.
    WinampPluginControl(WinampInputPlugins, WinampPluginSetEnabled, 1, on, 0);
    EXPECT_STREQ("in_a.so", GetPrefString("audiosrc.winamp.disabledInPlugins"));
    // For DSPs the stored list holds what is on, so here switching on adds the name.
    WinampPluginControl(WinampDspPlugins, WinampPluginSetEnabled, 1, on, 0);
    EXPECT_STREQ("dsp_b.so", GetPrefString("audiosrc.winamp.enabledDspPlugins"));
    EXPECT_EQ(0, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 0, nullptr, 0)) << "the other stays";
}

TEST_F(WinampPluginControlTest, ARescanFreesAndLoadsWithTheStoredListsAndConfigureReachesTheEntry) {
    SetPrefString("audiosrc.winamp.disabledInPlugins", "in_a.so");
    SetPrefString("audiosrc.winamp.enabledDspPlugins", "dsp_a.so");
    // The rescan is asked for inputs, yet one load publishes both kinds, which is why the DSP
    // state is checked too.
    EXPECT_EQ(0, WinampPluginControl(WinampInputPlugins, WinampPluginRescan, 0, nullptr, 0));
    // The old plug-ins have to be freed before the load, and the order of the entries proves it.
    EXPECT_EQ((std::vector<std::string>{"free", "load /plugins/ [in_a.so] [dsp_a.so]"}), g_calls);
    // Both plug-ins are named in their lists, with opposite results: in_a.so is off and dsp_a.so
    // is on.
    EXPECT_EQ(0, WinampPluginControl(WinampInputPlugins, WinampPluginEnabled, 0, nullptr, 0));
    EXPECT_EQ(1, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 0, nullptr, 0));

    // Static, so that the lambda below can write to it without a capture.
    static std::string configured;
    SetWinampPluginConfigurer([](int kind, const WinampPluginEntry& entry) {
        configured = std::to_string(kind) + " " + entry.fileName;
    });
    WinampPluginControl(WinampDspPlugins, WinampPluginConfigure, 0, nullptr, 0);
    EXPECT_EQ("0 dsp_a.so", configured);
    // The list has one entry, so index 3 is past its end and the text from the call before must
    // remain.
    WinampPluginControl(WinampDspPlugins, WinampPluginConfigure, 3, nullptr, 0);
    EXPECT_EQ("0 dsp_a.so", configured) << "no entry, nothing opened";

    // With the hooks gone nothing publishes new entries, so the rescan itself has to empty the
    // lists, and it does so for both kinds though only DSPs were asked for.
    SetSourceHooks({});
    WinampPluginControl(WinampDspPlugins, WinampPluginRescan, 0, nullptr, 0);
    EXPECT_EQ("", Name(WinampDspPlugins, 0)) << "without a loader the lists are empty";
    EXPECT_EQ("", Name(WinampInputPlugins, 0));
}

TEST(WinampListNamesTest, AListNamesWholeItemsOnly) {
    // An item has to match in full and in case: "in_ab.so" and "in_a.so2" do not name in_a.so. The
    // gap in "a;;b" does not count as an item with an empty name.
    struct Case {
        const char* list;
        const char* file;
        bool named;
    } cases[] = {
        {"in_a.so", "in_a.so", true},     {"x.so;in_a.so", "in_a.so", true}, {"in_a.so;x.so", "in_a.so", true},
        {"in_ab.so", "in_a.so", false},   {"in_a.so2;b", "in_a.so", false},  {"", "in_a.so", false},
        {"IN_A.SO", "in_a.so", false},    {"a;;b", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.named, WinampListNames(c.list, c.file)) << c.list << " " << c.file;
}

}  // namespace
