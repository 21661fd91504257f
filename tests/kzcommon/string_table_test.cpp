/*
 * Loads a small two-language XML file and checks which text a key gives for each language number.
 * Load picks one section and one language, and GetString then answers from that choice, going back
 * to the first language and then to the caller's default. Load can also fill a caller's buffer
 * with the language names, cut to its size.
 */
#include "kzcommon/string_table.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// The texts of a string follow the order of the language elements: English first, then 中文. The XML
// declaration has to be the very first characters, so no line break may come before it.
const char* kLang = R"(<?xml version="1.0" encoding="UTF-8"?>
<lang>
  <language name="English"/>
  <language name="中文" resource="zizid64_zh.dll"/>
  <section name="kzcore">
    <string key="inited"><text>Started</text><text>已启动</text></string>
    <string key="only_english"><text>Only English</text></string>
  </section>
  <section name="kzgui"><string key="menu"><text>Menu</text></string></section>
</lang>)";

TEST(StringTable, LanguagesSectionsAndFallbacks) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("lang.xml"), kLang));
    struct Case {
        int language;
        const char* inited;
        const char* resource;
    } cases[] = {{0, "Started", ""}, {1, "Started", ""}, {2, "已启动", "zizid64_zh.dll"}, {9, "Started", ""}};
    // Languages count from 1, so 2 is 中文; 0 and the out-of-range 9 both give English, which names
    // no resource.
    for (const Case& c : cases) {
        CStringTable table;
        char list[64];
        ASSERT_EQ(0, table.Load(dir.file("lang.xml").c_str(), "kzcore", c.language, list, sizeof list));
        EXPECT_STREQ("English;中文", list);
        EXPECT_STREQ(c.inited, table.GetString("inited")) << c.language;
        EXPECT_STREQ("Only English", table.GetString("only_english")) << "falls back to the first language";
        EXPECT_STREQ("", table.GetString("menu")) << "another section's key";
        EXPECT_STREQ("dflt", table.GetString("missing", 0, "dflt"));
        EXPECT_EQ(c.resource, table.GetResource());
    }
}

TEST(StringTable, MissingFileOrSectionFails) {
    TempDir dir;
    CStringTable table;
    EXPECT_NE(0, table.Load(dir.file("none.xml").c_str(), "kzcore", 0));
    ASSERT_TRUE(WriteFile(dir.file("lang.xml"), kLang));
    EXPECT_NE(0, table.Load(dir.file("lang.xml").c_str(), "plugins", 0));
    EXPECT_TRUE(table.IsEmpty());
    char small[4];
    // A list too long for its buffer is cut, not refused: 4 bytes hold "Eng" and the terminator.
    EXPECT_EQ(0, table.Load(dir.file("lang.xml").c_str(), "kzgui", 0, small, sizeof small));
    EXPECT_STREQ("Eng", small);
}

}  // namespace
