/*
 * Drives CXML through parsing, cursor moves, building, saving and damaged input. A CXML holds one
 * document and a cursor: Read, Open and New fill it, the go and find methods move the cursor, and
 * the getters read from the element it stands on. The checks in a test therefore depend on the
 * moves before them. Loading and saving return 0 on success, whereas a move gives a value that
 * tests true or false.
 */
#include "kzcommon/cxml.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The order of the elements matters: tests reach them by position and by sibling moves. The third
// encoder has a slash in its name, to try the path parser, and no bitrate.
const char* kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<kzcodecs>
  <codecs>
    <audio>
      <encoder name="lame" type="mp3"><bitrate>128</bitrate></encoder>
      <encoder name="oggenc" type="vorbis"><bitrate>160</bitrate></encoder>
      <encoder name="a/b" type="odd"/>
    </audio>
  </codecs>
  <muxers>
    <muxer name="mkvmerge" ext="mkv"/>
    <muxer name="ffmpeg" ext="mp4"/>
  </muxers>
</kzcodecs>)";

struct PathCase {
    const char* path;
    const char* name;       // element the cursor lands on, or null for a failed move
    const char* attrName;   // an attribute checked on success
    const char* attrValue;
};

class CxmlPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(CxmlPaths, MovesOrLeavesCursor) {
    CXML xml;
    ASSERT_EQ(0, xml.Read(kFixture));
    // Starts below the root, so that the relative path "muxer[1]" has muxers to resolve against
    // and a failed move has a known place to stay at.
    ASSERT_TRUE(xml.goToKey("/kzcodecs/muxers"));
    const PathCase& c = GetParam();
    XmlNode got = xml.goToKey(c.path);
    if (!c.name) {
        EXPECT_FALSE(got);
        EXPECT_STREQ("muxers", xml.getNodeName()) << "a failed move keeps the cursor";
        return;
    }
    ASSERT_TRUE(got) << c.path;
    EXPECT_STREQ(c.name, xml.getNodeName());
    if (c.attrName) {
        EXPECT_STREQ(c.attrValue, xml.getAttribute(c.attrName));
    }
}

// Positions count from 1: muxer[2] is ffmpeg and encoder[3] is "a/b", while encoder[4] lies past
// the three encoders and encoder[0] is no position at all.
INSTANTIATE_TEST_SUITE_P(
    Table, CxmlPaths,
    ::testing::Values(
        PathCase{"/codecs/audio/encoder[@name=\"lame\"]", "encoder", "type", "mp3"},   // root omitted
        PathCase{"/kzcodecs/codecs/audio/encoder[@name='oggenc']", "encoder", "type", "vorbis"},
        PathCase{"/muxers/muxer[2]", "muxer", "name", "ffmpeg"},
        PathCase{"muxer[1]", "muxer", "name", "mkvmerge"},                              // relative
        PathCase{"/codecs/audio/encoder[@name=\"a/b\"]", "encoder", "type", "odd"},     // '/' in a value
        PathCase{"/codecs/audio/encoder[3]", "encoder", "name", "a/b"},
        PathCase{"/codecs/audio/encoder[4]", nullptr, nullptr, nullptr},
        PathCase{"/codecs/audio/encoder[@name=\"faac\"]", nullptr, nullptr, nullptr},
        PathCase{"/codecs/video", nullptr, nullptr, nullptr},
        PathCase{"/codecs/audio/encoder[0]", nullptr, nullptr, nullptr},                // bad index
        PathCase{"/codecs/audio/encoder[@name=\"x]", nullptr, nullptr, nullptr},        // unclosed quote
        PathCase{"/codecs/audio/encoder[x]", nullptr, nullptr, nullptr}));

TEST(Cxml, GoToKeyCreatesMissingElements) {
    CXML xml;
    ASSERT_EQ(0, xml.Read(kFixture));
    // The fixture has no video element, so both steps are created, and the new encoder gets the
    // name its condition asks for.
    ASSERT_TRUE(xml.goToKey("/codecs/video/encoder[@name=\"x264\"]", true));
    EXPECT_STREQ("x264", xml.getAttribute("name"));
    // Two muxers exist, so asking for the fourth adds two. The cursor then goes back to the
    // parent, because getChildCount counts below the cursor.
    ASSERT_TRUE(xml.goToKey("/muxers/muxer[4]", true));
    xml.goToKey("/muxers");
    EXPECT_EQ(4, xml.getChildCount("muxer"));
    // The created elements are found again without creation.
    EXPECT_TRUE(xml.goToKey("/kzcodecs/codecs/video/encoder[@name=\"x264\"]"));
}

TEST(Cxml, SiblingMovesAndFinds) {
    CXML xml;
    ASSERT_EQ(0, xml.Read(kFixture));
    ASSERT_TRUE(xml.goToKey("/codecs/audio/encoder"));
    EXPECT_TRUE(xml.goNext());
    EXPECT_STREQ("oggenc", xml.getAttribute("name"));
    // Searches onward from oggenc and reaches the third encoder, the last one, so the goNext after
    // it fails and leaves the cursor there.
    EXPECT_TRUE(xml.findNextNode("encoder", "type", "odd"));
    EXPECT_FALSE(xml.goNext());
    EXPECT_STREQ("a/b", xml.getAttribute("name"));
    // Unlike findNextNode this also finds a sibling that lies before the cursor: it goes from the
    // third encoder back to the first.
    EXPECT_TRUE(xml.findNode("encoder", "name", "lame"));
    EXPECT_TRUE(xml.findChildNode("bitrate"));
    EXPECT_EQ(128, xml.getNodeValueInt());
    EXPECT_TRUE(xml.goParent());
    // From lame the cursor moves on to oggenc, whose bitrate is 160. Reading a child by name
    // leaves the cursor on the encoder, so goFirst still works among the encoders.
    EXPECT_STREQ("160", xml.goNext() ? xml.getNodeValueByName("bitrate") : nullptr);
    xml.goFirst();
    EXPECT_STREQ("lame", xml.getAttribute("name"));
    EXPECT_TRUE(xml.isAttrMatched("type", "mp3"));
    EXPECT_FALSE(xml.isAttrMatched("type", "aac"));
    EXPECT_EQ(7, xml.getAttributeInt("missing", 7));
}

TEST(Cxml, WritesAndRoundTripsUtf8) {
    TempDir dir;
    // Holds characters outside ASCII as well as quotes, an ampersand and angle brackets, which
    // need escaping when stored as an attribute and as element text.
    const std::string text = "Café – 東京 \"quoted\" & <tagged>";
    {
        CXML xml;
        ASSERT_EQ(0, xml.New("1.0", "queue"));
        // Without a value addChild moves the cursor into the new element; with one it stays. That
        // is how the attribute, title, size and ratio all end up in item.
        xml.addChild("item");
        xml.addAttribute("name", text.c_str());
        xml.addChild("title", text.c_str());
        xml.addChild("size", 1234);
        xml.addChild("ratio", 0.5);
        ASSERT_EQ(0, xml.Save(dir.file("q.xml").c_str()));
    }
    CXML back;
    ASSERT_EQ(0, back.Open(dir.file("q.xml").c_str()));
    ASSERT_TRUE(back.goToKey("/queue/item"));
    EXPECT_EQ(text, back.getAttribute("name"));
    EXPECT_EQ(text, back.getNodeValueByName("title"));
    EXPECT_STREQ("1234", back.getNodeValueByName("size"));
    EXPECT_STREQ("0.5", back.getNodeValueByName("ratio"));
    const char* dumped = nullptr;
    EXPECT_GT(back.Dump(&dumped), 0u);
    EXPECT_NE(nullptr, std::strstr(dumped, "encoding=\"UTF-8\""));
}

TEST(Cxml, ReadsAndWritesLegacyCodePages) {
    TempDir dir;
    // "Müller" in ISO-8859-1.
    std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"M\xFCller\"/>";
    ASSERT_TRUE(WriteFile(dir.file("l.xml"), latin1));
    CXML xml;
    ASSERT_EQ(0, xml.Open(dir.file("l.xml").c_str()));
    // Text is UTF-8 in memory whatever the file's encoding: the single byte FC has become C3 BC.
    // Saving as GBK and opening that file again must give the same two bytes.
    EXPECT_STREQ("M\xC3\xBCller", xml.getAttribute("n"));
    ASSERT_EQ(0, xml.Save(dir.file("gbk.xml").c_str(), "GBK"));
    CXML again;
    ASSERT_EQ(0, again.Open(dir.file("gbk.xml").c_str()));
    EXPECT_STREQ("M\xC3\xBCller", again.getAttribute("n"));
}

TEST(Cxml, BadInputFailsCleanly) {
    TempDir dir;
    CXML xml;
    EXPECT_NE(0, xml.Read("<a><b></a>"));
    EXPECT_NE(0, xml.Read(""));
    EXPECT_NE(0, xml.Open(dir.file("missing.xml").c_str()));
    // After the failed loads there is no document, so moves fail, the name is null and saving is
    // an error.
    EXPECT_FALSE(xml.goRoot());
    EXPECT_FALSE(xml.goToKey("/a"));
    EXPECT_EQ(nullptr, xml.getNodeName());
    // Starts non-null, to show that Dump itself sets the pointer to null when there is nothing to
    // write.
    const char* out = "x";
    EXPECT_EQ(0u, xml.Dump(&out));
    EXPECT_EQ(nullptr, out);
    EXPECT_NE(0, xml.Save(dir.file("none.xml").c_str()));
}

// A damaged text keeps what was parsed before the fault; the elements whose end
// was never reached are named, outermost first, since their contents may be cut short.
TEST(Cxml, DamagedTextKeepsWhatWasReadAndNamesWhatWasCutOff) {
    struct Case {
        const char* label;
        std::string text;
        // Damage alone is no failure: the result is 0 as long as a root element was read, and -1
        // when there was none.
        int result;
        bool damaged;
        // In "cut in a value" the second item's file was closed before the break, so only q, item
        // and aid are named. Garbage after a closed root is damage too, but cuts off no element.
        std::vector<std::string> cutOff;  // names, root first
        // In "mismatched end" the only item is itself cut off, which leaves 0. In "bytes in a
        // start tag" the broken element is called "it", so it is not counted among the items and
        // the whole one gives 1.
        int completeItems;                // "item" elements under the root that are not cut off
    } cases[] = {
        {"whole", "<q><item><file>a</file></item></q>", 0, false, {}, 1},
        {"cut in a value", "<q><item><file>a</file></item><item><file>b</file><aid>3", 0, true, {"q", "item", "aid"}, 1},
        {"cut between items", "<q><item><file>a</file></item>\n\t", 0, true, {"q"}, 1},
        {"cut in an end tag", "<q><item><file>a</file></item><item><file>b</file></ite", 0, true, {"q", "item"}, 1},
        {"mismatched end", "<q><item><file>a</file><flags>1</item></q>", 0, true, {"q", "item", "flags"}, 0},
        {"bytes in a start tag", "<q><item><file>a</file></item><it\x01\x02\xff zz", 0, true,
         {"q", "it"}, 1},
        {"cut in an attribute", "<q><item/><node key=\"x\" value=\"12", 0, true, {"q", "node"}, 1},
        {"garbage after the root", "<q><item/></q><", 0, true, {}, 1},
        {"random bytes", "\x8f\x01\x93zz\x11\xfe", -1, true, {}, 0},
        {"empty", "", -1, true, {}, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.file("damaged.xml");
        ASSERT_TRUE(WriteFile(path, c.text));
        CXML xml;
        XmlDamage damage;
        EXPECT_EQ(c.result, xml.Open(path.c_str(), &damage)) << c.label;
        EXPECT_EQ(c.damaged, damage.damaged) << c.label;
        std::vector<std::string> names;
        for (XmlNode n : damage.cutOff) names.push_back(n.name());
        EXPECT_EQ(c.cutOff, names) << c.label;
        int complete = 0;
        // Only a successful Open leaves a root to stand on. The items are walked through nodes,
        // without moving the cursor, and those that IsCutOff reports are left out of the count.
        if (c.result == 0) {
            EXPECT_STREQ("q", xml.getNodeName()) << c.label;
            for (XmlNode n = xml.getCurrent().child("item"); n; n = n.next_sibling("item"))
                complete += damage.IsCutOff(n) ? 0 : 1;
        }
        EXPECT_EQ(c.completeItems, complete) << c.label;
    }
    CXML xml;
    XmlDamage damage;
    EXPECT_NE(0, xml.Open(dir.file("missing.xml").c_str(), &damage));
    EXPECT_FALSE(damage.damaged) << "a missing file is not a damaged one";
}

}  // namespace
