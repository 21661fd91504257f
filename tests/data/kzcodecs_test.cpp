// The program's codec definition file: it loads, its entries are named as the
// encoder and multiplexer choices name them, and every preference it reads
// exists with the items its conditions compare against.
#include "core/tools/codec_defs.h"
#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const std::string kData = VELQ_SOURCE_DIR "/data/";

class CodecFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefs = new Prefs;
        ASSERT_EQ(0, prefs->LoadDefinitions((kData + "kzcore.xml").c_str(), "VelquarionPrefs"));
        ASSERT_EQ(0, document.Open((kData + "kzcodecs.xml").c_str()));
    }
    static void TearDownTestSuite() {
        delete prefs;
        prefs = nullptr;
    }
    static std::set<std::string> Items(const char* key) {
        const PrefNode* node = prefs->Lookup(key);
        return node ? std::set<std::string>(node->items.begin(), node->items.end()) : std::set<std::string>();
    }
    static Prefs* prefs;
    static CXML document;
};
Prefs* CodecFile::prefs = nullptr;
CXML CodecFile::document;

TEST_F(CodecFile, LoadsAsTheProgramLoadsIt) {
    EXPECT_EQ(0, LoadCodecDefs(false, (kData + "kzcodecs.xml").c_str(), 0));
    CXMLLock lock(CodecDefs());
    EXPECT_TRUE(CodecDefs().goToKey(CodecEncoderPath("LAME").c_str()));
    EXPECT_TRUE(CodecDefs().goToKey(CodecMuxerPath("VCD").c_str()));
}

// An entry under any other name is never found: the tool's name is the item text.
TEST_F(CodecFile, EntriesAreNamedByTheChoicesItems) {
    const std::set<std::string> encoders = Items("overall.audio.encoder");
    const std::set<std::string> muxers = Items("overall.container.muxer");
    ASSERT_FALSE(encoders.empty());
    ASSERT_FALSE(muxers.empty());
    int entries = 0;
    for (pugi::xpath_node hit : document.getCurrent().select_nodes("/kzcodecs/codecs/audio/encoder")) {
        XmlNode e = hit.node();
        ++entries;
        EXPECT_TRUE(encoders.count(e.attribute("name").value())) << e.attribute("name").value();
    }
    for (pugi::xpath_node hit : document.getCurrent().select_nodes("/kzcodecs/muxers/muxer")) {
        XmlNode e = hit.node();
        ++entries;
        EXPECT_TRUE(muxers.count(e.attribute("name").value())) << e.attribute("name").value();
    }
    EXPECT_GE(entries, 10);
}

// A key that does not exist reads as nothing, and a condition whose value is
// not one of the key's items is never true: both fail silently at run time.
TEST_F(CodecFile, EveryKeyExistsAndEveryComparedValueIsAnItem) {
    int keys = 0;
    for (pugi::xpath_node hit : document.getCurrent().select_nodes("//*[@key or @test]")) {
        XmlNode e = hit.node();
        for (const char* attribute : {"key", "test"}) {
            const char* key = e.attribute(attribute).value();
            if (!*key) continue;
            ++keys;
            const PrefNode* node = prefs->Lookup(key);
            ASSERT_NE(nullptr, node) << "<" << e.name() << " " << attribute << "=\"" << key << "\">";
            EXPECT_TRUE(node->IsLeaf()) << key;
            const char* value = e.attribute("value").value();
            if (std::string(attribute) != "test" || !*value) continue;
            if (node->type == PrefType::Enum) {
                std::set<std::string> items(node->items.begin(), node->items.end());
                EXPECT_TRUE(items.count(value)) << key << " has no item \"" << value << "\"";
            } else if (node->type == PrefType::Bool) {
                EXPECT_TRUE(std::string(value) == "true" || std::string(value) == "false") << key << " " << value;
            }
        }
    }
    EXPECT_GT(keys, 30);
}

}  // namespace
