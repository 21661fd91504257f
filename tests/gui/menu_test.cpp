// Menu resources, their translation with free mnemonics, and the preference menu.
#include "core/prefs/prefs.h"
#include "gui/dialog_window.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/window_route.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a small menu table through loading, translation and lookup, and checks accelerator matching
// and the preference menu on data of their own. The table is flat: a MenuPopup entry opens a level
// and its MenuEnd closes it, so the two MenuEnd in a row close "menu_more" and then "menu_file".
// The fixture registers the table under id 110 and loads a language file whose keys are the item
// texts, which TranslateMenu replaces in place. GuiStrings is shared by the process, so the
// fixture destroys it after each test.
constexpr MenuTemplateItem kItems[] = {
    {MenuPopup, "menu_file"},
    {0, "open", 40005},
    {0, "options\tCtrl+O", 40006},
    {MenuSeparator},
    {0, "exit", 40007},
    {MenuPopup, "menu_more"},
    {0, "options", 40008},
    {0, "untranslated", 40009},
    {MenuEnd},
    {MenuEnd},
    {MenuPopup, "menu_help"},
    {0, "own_mnemonic", 40010},
    {0, "open", 40011},
    {MenuEnd},
};
constexpr MenuTemplate kMenus[] = {{110, kItems}};

// There is no entry for "untranslated", and own_mnemonic reads as "A&bout" once the XML entity is
// resolved, which covers a missing key and a text that brings its own mnemonic. more_params
// supplies the last row of the preference menu.
const char* kLang = R"(<?xml version="1.0" encoding="UTF-8"?>
<lang><language name="English"/><section name="kzgui">
<string key="menu_file"><text>File</text></string>
<string key="menu_more"><text>More</text></string>
<string key="menu_help"><text>Help</text></string>
<string key="open"><text>Open</text></string>
<string key="options"><text>Options</text></string>
<string key="exit"><text>Exit</text></string>
<string key="own_mnemonic"><text>A&amp;bout</text></string>
<string key="more_params"><text>More settings</text></string>
</section></lang>)";

std::vector<std::string> Texts(const Menu& menu) {
    std::vector<std::string> texts;
    for (const MenuItem& item : menu.items) texts.push_back(item.text);
    return texts;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFile(dir.file("lang.xml"), kLang));
        ASSERT_EQ(0, GuiStrings().Load(dir.file("lang.xml").c_str(), "kzgui", 0));
        module.AddMenus(kMenus);
    }
    void TearDown() override { GuiStrings().Destroy(); }

    TempDir dir;
    CResourceModule module;
};

TEST_F(MenuTest, LoadsNestedPopupsWithTheirIds) {
    std::unique_ptr<Menu> menu = LoadMenuResource(&module, 110);
    ASSERT_TRUE(menu);
    EXPECT_EQ((std::vector<std::string>{"menu_file", "menu_help"}), Texts(*menu));
    Menu* file = menu->GetSubMenu(0);
    ASSERT_TRUE(file);
    // Open, options, the separator, exit and the popup "menu_more" itself make five; the popup's
    // own items and the MenuEnd markers are not counted.
    EXPECT_EQ(5u, file->items.size());
    EXPECT_EQ(40006, file->items[1].id);
    EXPECT_TRUE(file->items[2].flags & MenuSeparator);
    ASSERT_TRUE(file->GetSubMenu(4));
    EXPECT_EQ(40009, file->GetSubMenu(4)->items[1].id);
    EXPECT_EQ(nullptr, LoadMenuResource(&module, 111));
}

TEST_F(MenuTest, TranslationGivesEachLevelItsOwnFreeMnemonics) {
    std::unique_ptr<Menu> menu = LoadMenuResource(&module, 110);
    TranslateMenu(menu.get());
    EXPECT_EQ((std::vector<std::string>{"&File", "&Help"}), Texts(*menu));
    // "Open" takes the O, so "Options" moves on to its p. The shortcut text after the tab is kept,
    // and the separator stays empty.
    EXPECT_EQ((std::vector<std::string>{"&Open", "O&ptions\tCtrl+O", "", "&Exit", "&More"}),
              Texts(*menu->GetSubMenu(0)));
    // One level down the O is free again. A text without an entry keeps its key and gets no
    // mnemonic.
    EXPECT_EQ((std::vector<std::string>{"&Options", "untranslated"}), Texts(*menu->GetSubMenu(0)->GetSubMenu(4)));
    EXPECT_EQ((std::vector<std::string>{"A&bout", "&Open"}), Texts(*menu->GetSubMenu(1)));
}

TEST_F(MenuTest, FindSubMenuStopsAtTheFirstItemWithoutText) {
    std::unique_ptr<Menu> menu = LoadMenuResource(&module, 110);
    // The menu is not translated in this test, so the lookup compares the raw resource texts.
    EXPECT_EQ(menu->GetSubMenu(1), FindSubMenu(menu.get(), "menu_help"));
    Menu* file = menu->GetSubMenu(0);
    EXPECT_EQ(nullptr, FindSubMenu(file, "menu_more"));  // behind the separator
    EXPECT_EQ(nullptr, FindSubMenu(menu.get(), "nothing"));
}

TEST(Accelerators, MatchExactModifiersAndKeys) {
    constexpr AcceleratorEntry entries[] = {{AccelControl, 'D', 40012}, {0, 345 /* a function key */, 40085},
                                            {AccelControl | AccelAlt, 'R', 40082}};
    const AcceleratorTable table{112, entries};
    EXPECT_EQ(40012, TranslateAccelerator(&table, AccelControl, 'D'));
    EXPECT_EQ(40012, TranslateAccelerator(&table, AccelControl, 'd'));
    // A modifier beyond those of the entry is a mismatch and not ignored; 0 means that no command
    // was found.
    EXPECT_EQ(0, TranslateAccelerator(&table, AccelControl | AccelShift, 'D'));
    EXPECT_EQ(40085, TranslateAccelerator(&table, 0, 345));
    EXPECT_EQ(40082, TranslateAccelerator(&table, AccelControl | AccelAlt, 'R'));
    // R is listed with Control and Alt together, so a part of its modifiers is not enough.
    EXPECT_EQ(0, TranslateAccelerator(&table, AccelControl, 'R'));
    EXPECT_EQ(0, TranslateAccelerator(nullptr, 0, 'R'));
}

TEST_F(MenuTest, PreferenceMenuTogglesKeysByCommandId) {
    const char* defs = R"(<definitions><node type="node" key="enc">
        <node type="bool" key="fast" text="Fast mode"><value>true</value></node>
        <node type="bool" key="slow" text="Slow mode"/></node></definitions>)";
    // The preferences are shared by the process: cleared here so that nothing left behind mixes
    // with these definitions, and again at the end for the tests that follow.
    ThePrefs().Clear();
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(defs, 0, "VelquarionPrefs"));
    // An empty string stands for a separator and the null pointer ends the list. An unknown key
    // still takes its place, with an id but without text.
    const char* keys[] = {"enc.fast", "", "enc.slow", "enc.unknown", nullptr};
    std::unique_ptr<Menu> menu = BuildPrefMenu(keys);
    ASSERT_EQ(6u, menu->items.size());
    // An id is 60000 plus the position in the menu: "enc.slow" at index 2 gets 60002, although the
    // separator before it has id 0. The last two rows are not in the key list; BuildPrefMenu adds
    // them, which puts "More settings" at 60005. Only "enc.fast" has the value true, so only its
    // row is checked.
    struct Row {
        std::string text;
        int id;
        uint16_t flags;
    } expected[] = {{"Fast mode", 60000, MenuChecked}, {"", 0, MenuSeparator}, {"Slow mode", 60002, 0},
                    {"", 60003, 0},                    {"", 0, MenuSeparator}, {"More settings", 60005, 0}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i].text, menu->items[i].text) << i;
        EXPECT_EQ(expected[i].id, menu->items[i].id) << i;
        EXPECT_EQ(expected[i].flags, menu->items[i].flags) << i;
    }
    ThePrefs().Clear();
}

}  // namespace
