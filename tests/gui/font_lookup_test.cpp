// The font lookups over a font configuration of the test's own: two DejaVu
// faces in a fixed order, a machine without fonts, and the Chinese code page.
#include "gui/font_lookup.h"
#include "tests/gui/font_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using font_test::FontConfigFixture;

// Checks that the face list, the lookup from name to file and the lookup back agree with one
// another, that the stepwise enumerator walks the same order, and that the locale variables decide
// the code page. The tests that look up fonts construct a FontConfigFixture first, since its
// constructor points FONTCONFIG_FILE at the temporary folder and its destructor puts the old value
// back. The locale test changes the environment directly and restores it by hand.
TEST(FontLookupTest, TwoFacesListInNameOrderAndRoundTrip) {
    FontConfigFixture fonts({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"});
    EXPECT_EQ("DejaVu Sans Bold|DejaVu Sans Book", ListFonts());
    // The first face whose name begins with the family: here the bold one.
    EXPECT_EQ(fonts.Face("DejaVuSans-Bold.ttf"), FindFontFile("DejaVu Sans"));
    EXPECT_EQ(fonts.Face("DejaVuSans-Bold.ttf"), FindFontFile("dejavu sans")) << "without case";
    EXPECT_EQ(fonts.Face("DejaVuSans.ttf"), FindFontFile("DejaVu Sans Book"));
    for (const char* name : {"DejaVu Sans Bold", "DejaVu Sans Book"})
        EXPECT_EQ(name, FindFontName(FindFontFile(name))) << name;
    EXPECT_EQ("", FindFontFile("Liberation"));
    EXPECT_EQ("", FindFontFile(""));
    EXPECT_EQ("", FindFontName("/usr/share/fonts/none.ttf"));
    EXPECT_EQ("", FindFontName(""));
}

TEST(FontLookupTest, TheEnumeratorGivesEachFaceOnceAndCloses) {
    FontConfigFixture fonts({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"});
    std::string name, file;
    ASSERT_EQ(0, EnumRegistryValue("fonts", &name, &file));
    EXPECT_EQ("DejaVu Sans Bold", name);
    EXPECT_EQ(fonts.Face("DejaVuSans-Bold.ttf"), file);
    // An empty key goes on with the walk that "fonts" began. The position is kept between calls,
    // so their order matters: Bold, then Book, then -1 at the end.
    ASSERT_EQ(0, EnumRegistryValue("", &name, &file));
    EXPECT_EQ("DejaVu Sans Book", name);
    EXPECT_EQ(-1, EnumRegistryValue("", &name, &file));
    EXPECT_EQ(0, EnumRegistryValue(nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, EnumRegistryValue("", &name, &file)) << "closed";
}

TEST(FontLookupTest, AMachineWithoutFontsListsNothing) {
    FontConfigFixture none({});
    EXPECT_EQ("", ListFonts());
    EXPECT_EQ("", FindFontFile("DejaVu"));
    EXPECT_EQ("", DefaultChineseFontFile()) << "no face covers Chinese";
}

TEST(FontLookupTest, OnlyGbkAndGb18030LocalesUseTheChineseCodePage) {
    struct Case {
        const char* all;
        const char* lang;
        bool chinese;
    } cases[] = {
        {"zh_CN.GBK", "", true},         {"zh_CN.GB18030", "", true}, {"zh_CN.gb2312", "", true},
        {"", "zh_CN.GB18030@euro", true}, {"zh_CN.UTF-8", "", false}, {"", "C", false},
        {"", "en_US.UTF-8", false},      {"en_US.UTF-8", "zh_CN.GBK", false},
    };
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // The had flags tell an unset variable from one set to the empty string, so the restore at the
    // end can unset the former.
    std::string saved[3];
    bool had[3];
    for (int n = 0; n < 3; ++n) {
        const char* value = std::getenv(names[n]);
        had[n] = value != nullptr;
        if (value) saved[n] = value;
    }
    // LC_CTYPE ranks between LC_ALL and LANG, so an inherited value would decide the rows whose
    // LC_ALL is empty.
    unsetenv("LC_CTYPE");
    for (const Case& c : cases) {
        setenv("LC_ALL", c.all, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(c.chinese, UsesChineseCodePage()) << c.all << " " << c.lang;
    }
    for (int n = 0; n < 3; ++n) {
        if (had[n]) setenv(names[n], saved[n].c_str(), 1);
        else unsetenv(names[n]);
    }
}

}  // namespace
