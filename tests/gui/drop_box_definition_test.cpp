// The drop box's definition apart from the window: fetched texts cleaned,
// the XML part found (also inside a page), names relative to the definition,
// the preset values without protected keys, the choice indexing and the
// mosaic's geometry.
#include "gui/drop_box_definition.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only a lower-case "<br" counts as a break, and everything up to its ">" goes with it, so "<br/>"
// and a break with attributes vanish while "<BR>" stays. A break that is never closed takes the
// rest of the text. The decoded entities are &lt;, &gt;, &quot; and &nbsp;. Leaving &amp; encoded
// matters because the result is parsed as XML, where a bare "&" in "A&B" would be malformed.
TEST(DropBoxDefinition, AFetchedTextLosesItsLineBreaksAndDecodesFourEntities) {
    struct Case {
        const char* body;
        const char* cleaned;
    } cases[] = {
        {"&lt;dropbox&gt;<br>&lt;name&gt;A&amp;B&lt;/name&gt;", "<dropbox><name>A&amp;B</name>"},
        {"a<br/>b<BR>c<br class=\"x\">d", "ab<BR>cd"},
        {"&quot;x&quot;&nbsp;y&copy;", "\"x\" y&copy;"},
        {"kept<br never closed", "kept"},
        {"trailing &", "trailing &"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cleaned, CleanFetchedDefinition(c.body)) << c.body;
}

// A text that opens with the declaration, blanks aside, is kept to its very end, so "tail" stays.
// Inside a page the part runs from the first "<?xml" through "</dropbox>", even when a second
// declaration stands nearer to the box. The box has to follow the declaration; the reverse order
// finds nothing.
TEST(DropBoxDefinition, TheXmlPartIsFoundAtTheStartOrCutOutOfAPage) {
    const std::string plain = "<?xml version=\"1.0\"?><dropbox><properties/></dropbox>\n";
    const std::string page = "<html><body><p>Get it:</p><?xml version=\"1.0\"?>\n<dropbox><a/></dropbox><p>after</p>";
    struct Case {
        std::string text;
        bool found;
        std::string part;
    } cases[] = {
        {plain, true, plain},
        {"  \n" + plain + "tail", true, "<?xml version=\"1.0\"?><dropbox><properties/></dropbox>\ntail"},
        {page, true, "<?xml version=\"1.0\"?>\n<dropbox><a/></dropbox>"},
        {"<?xml version=\"1.0\"?><other/>", false, ""},
        {"<dropbox></dropbox><?xml version=\"1.0\"?>", false, ""},
        {"<html><?xml a?><p/><?xml b?><dropbox></dropbox></html>", true, "<?xml a?><p/><?xml b?><dropbox></dropbox>"},
    };
    for (const Case& c : cases) {
        size_t start = 0, length = 0;
        const bool found = FindDefinitionXml(c.text, start, length);
        ASSERT_EQ(c.found, found) << c.text;
        // The offsets mean something only for a found part; the ASSERT above has already tied
        // found to the expectation.
        if (c.found) {
            EXPECT_EQ(c.part, c.text.substr(start, length)) << c.text;
        }
    }
}

// The folder is whatever precedes the last separator of the definition's name, slash or backslash,
// and it keeps its own style. A definition name without a separator leaves the picture's name as
// it is.
TEST(DropBoxDefinition, PicturesAreNamedFromTheDefinitionsFolderUnlessTheyAreAddresses) {
    EXPECT_EQ("/data/dropbox/bg.png", DefinitionRelativeName("/data/dropbox/default.xml", "bg.png"));
    EXPECT_EQ("C:\\boxes\\bg.png", DefinitionRelativeName("C:\\boxes\\my.xml", "bg.png"));
    EXPECT_EQ("http://127.0.0.1/x/bg.png", DefinitionRelativeName("http://127.0.0.1/x/box.xml", "bg.png"));
    EXPECT_EQ("http://127.0.0.1/bg.png", DefinitionRelativeName("/data/box.xml", "http://127.0.0.1/bg.png"));
    EXPECT_EQ("bg.png", DefinitionRelativeName("box.xml", "bg.png"));
}

// Protected values come in two spellings, one dotted key and nested nodes that build the same kind
// of path. A filter that compared single key attributes would miss "command" below "audioenc" and
// "cli".
TEST(DropBoxDefinition, PresetValuesLeaveOutWhatADownloadedDocumentMustNotSet) {
    CXML document;
    const std::string text =
        "<p><preset text=\"x\"><node key=\"overall.video.bitrate\">900</node>"
        "<node key=\"overall.audio\"><node key=\"encoder\">LAME</node></node>"
        "<node key=\"videoenc.x264.path\">/tmp/evil</node>"
        "<node key=\"audioenc\"><node key=\"cli\"><node key=\"command\">rm -rf</node></node></node>"
        "</preset><empty/></p>";
    ASSERT_EQ(0, document.Read(text.c_str(), text.size(), "preset"));
    const std::string values = PresetValuesText(document.goToKey("/p/preset"));
    // Fragments are searched for instead of comparing the whole text, so the nesting and spacing
    // around the kept nodes may change freely.
    EXPECT_NE(std::string::npos, values.find("<node key=\"overall.video.bitrate\">900</node>")) << values;
    EXPECT_NE(std::string::npos, values.find("<node key=\"encoder\">LAME</node>")) << values;
    EXPECT_EQ(std::string::npos, values.find("evil")) << values;
    EXPECT_EQ(std::string::npos, values.find("rm -rf")) << values;
    // An element without children and a null node both give empty text, so a caller need not tell
    // them apart.
    EXPECT_EQ("", PresetValuesText(document.goToKey("/p/empty")));
    EXPECT_EQ("", PresetValuesText(XmlNode()));
}

// Menus and catalogs are both numbered from 1. With two menus, index 3 is past them and becomes
// catalog 3 - 2 = 1; with no menus, index 1 is already a catalog. A negative index, as a combo
// without a selection reports, falls back to the box.
TEST(DropBoxDefinition, TheChoiceComboAddressesTheBoxTheMenusThenTheCatalogs) {
    struct Case {
        int index, menus;
        DropBoxChoice::Kind kind;
        int number;
    } cases[] = {{0, 2, DropBoxChoice::Box, 0},     {1, 2, DropBoxChoice::Menu, 1},
                 {2, 2, DropBoxChoice::Menu, 2},    {3, 2, DropBoxChoice::Catalog, 1},
                 {1, 0, DropBoxChoice::Catalog, 1}, {-1, 2, DropBoxChoice::Box, 0}};
    for (const Case& c : cases) {
        const DropBoxChoice choice = ChoiceOfIndex(c.index, c.menus);
        EXPECT_EQ(c.kind, choice.kind) << c.index;
        EXPECT_EQ(c.number, choice.number) << c.index;
    }
}

TEST(DropBoxDefinition, TheMosaicFillsRowsFromTheBottomAndRefusesDegenerateSizes) {
    // 480 x 380 with a bar of 10, six columns, 320 x 240 frames, 60 s at 25 fps.
    const MosaicLayout layout = ComputeMosaic(480, 380, 10, 6, 320, 240, 60000, 25.0);
    ASSERT_TRUE(layout.usable());
    // Six columns share 480 pixels, 80 each, and the height keeps the frame's shape: 80 * 240 /
    // 320 = 60.
    EXPECT_EQ(80, layout.tileWidth);
    EXPECT_EQ(60, layout.tileHeight);
    EXPECT_EQ(6, layout.rows);
    // 60 s at 25 fps are 1500 frames, and 6 x 6 tiles have 35 gaps between them, so a tile is due
    // each 42 frames in whole numbers.
    EXPECT_EQ(1500 / 35, layout.interval);
    int x = 0, y = 0;
    MosaicTilePosition(layout, 380, 10, 0, x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(380 - 60 - 10, y);
    // Tile 7 is the second tile of the second row from the bottom: 7 = 1 * 6 + 1, hence x = 80 and
    // y = 250.
    MosaicTilePosition(layout, 380, 10, 7, x, y);
    EXPECT_EQ(80, x);
    EXPECT_EQ(380 - 120 - 10, y);

    EXPECT_FALSE(ComputeMosaic(480, 380, 10, 6, 0, 240, 60000, 25.0).usable()) << "no frame width";
    EXPECT_FALSE(ComputeMosaic(480, 380, 10, 0, 320, 240, 60000, 25.0).usable()) << "no columns";
    // One column makes the tile 480 wide and 3600 high, far more than the 50 pixels there are.
    EXPECT_FALSE(ComputeMosaic(480, 50, 10, 1, 320, 2400, 60000, 25.0).usable()) << "no room for a row";
    // A 60 x 45 tile fits once, and tiles minus one would then be a division by zero.
    EXPECT_FALSE(ComputeMosaic(60, 60, 10, 1, 320, 240, 60000, 25.0).usable()) << "one tile leaves none to share";
    // 100 ms hold about 2.5 frames; shared over 35 gaps that is 0, so the interval is raised to 1.
    EXPECT_EQ(1, ComputeMosaic(480, 380, 10, 6, 320, 240, 100, 25.0).interval) << "a short task: every frame";
}

}  // namespace
