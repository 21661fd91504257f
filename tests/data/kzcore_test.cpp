// The program's own preference files load through the real loader, and every
// preference key the sources name exists in the definition file.
#include "core/prefs/prefs.h"
#include "kzcommon/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kData = VELQ_SOURCE_DIR "/data/";

class DefinitionFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefs = new Prefs;
        ASSERT_EQ(0, prefs->LoadDefinitions((kData + "kzcore.xml").c_str(), "VelquarionPrefs"));
    }
    static void TearDownTestSuite() {
        delete prefs;
        prefs = nullptr;
    }
    static Prefs* prefs;
};
Prefs* DefinitionFile::prefs = nullptr;

int CountNodes(const PrefNode& node) {
    int n = 0;
    for (const auto& child : node.children) n += 1 + CountNodes(*child);
    return n;
}

// An invalid type or a stray element would silently hide the rest of its level.
TEST_F(DefinitionFile, EveryDefinedNodeLoads) {
    std::ifstream in(kData + "kzcore.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    int elements = 0;
    for (size_t at = s.find("<node "); at != std::string::npos; at = s.find("<node ", at + 1)) ++elements;
    EXPECT_GT(elements, 700);
    EXPECT_EQ(elements, CountNodes(prefs->root()));
}

TEST_F(DefinitionFile, ValueFilesApplyCleanly) {
    for (const char* file : {"kzcore64.xml", "defaults.xml"}) {
        std::string path = kData + file;
        ASSERT_TRUE(FileExist(path.c_str())) << file;
        EXPECT_EQ(0, prefs->LoadPresetFile(path.c_str(), nullptr, false)) << file;
    }
    // Every key of the revert keep list exists.
    for (const char* const* k = kRevertKeepList; *k; ++k) EXPECT_NE(nullptr, prefs->Lookup(*k)) << *k;
}

// Keys whose type, items or default the program's own parts rely on exactly.
TEST_F(DefinitionFile, KeysTheCodeReliesOn) {
    struct Case {
        const char* key;
        PrefType type;
        int items;              // -1: not checked
        const char* valueText;  // null: not checked
    } cases[] = {
        {"overall.task.mode", PrefType::Enum, 6, "Transcode"},
        {"overall.container.muxer", PrefType::Enum, 8, nullptr},
        {"overall.streaming.bindIP", PrefType::Enum, 3, nullptr},
        {"overall.task.tempdir", PrefType::Dir, -1, nullptr},
        {"overall.generic.fileTypes", PrefType::String, -1, nullptr},
        {"videoenc.x264.path", PrefType::File, -1, "x264"},
        {"videosrc.mencoder.path", PrefType::File, -1, "mencoder"},
        {"audioenc.lame.path", PrefType::File, -1, "lame"},
        {"muxer.matroska.path", PrefType::File, -1, "mkvmerge"},
        {"audiosrc.winamp.dir", PrefType::Dir, -1, ""},
        {"videofilter.crop.mode", PrefType::Enum, -1, "Disabled"},
        {"audiofilter.volume.normalization", PrefType::Enum, -1, "Disabled"},
    };
    for (const Case& c : cases) {
        const PrefNode* node = prefs->Lookup(c.key);
        ASSERT_NE(nullptr, node) << c.key;
        EXPECT_EQ(c.type, node->type) << c.key;
        if (c.items >= 0) {
            EXPECT_EQ(static_cast<size_t>(c.items), node->items.size()) << c.key;
        }
        if (c.valueText) {
            EXPECT_EQ(c.valueText, prefs->GetValueString(c.key)) << c.key;
        }
    }
    // The audio encoder types the core numbers 0 to 22, ending with PCM.
    EXPECT_STREQ("LAME", prefs->GetEnumText("overall.audio.encoder", 0));
    EXPECT_STREQ("Windows Media Audio", prefs->GetEnumText("overall.audio.encoder", 7));
    EXPECT_STREQ("PCM", prefs->GetEnumText("overall.audio.encoder", 22));
}

// Every "area.key..." literal in the program's sources names a defined key.
TEST_F(DefinitionFile, EveryKeyTheSourcesNameIsDefined) {
    const std::regex literal(
        R"re("((?:overall|videoenc|videofilter|audioenc|audiofilter|videosrc|audiosrc|muxer|demuxer)(?:\.[A-Za-z0-9_]+){1,6})")re");
    std::set<std::string> missing;
    int scanned = 0;
    for (const char* folder : {"platform", "kzcommon", "core", "sources", "encoders", "server", "gui", "app", "codecs"}) {
        std::filesystem::path dir = std::filesystem::path(VELQ_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            ++scanned;
            for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) {
                std::string key = (*it)[1];
                if (!prefs->Lookup(key.c_str())) missing.insert(key + " (" + entry.path().filename().string() + ")");
            }
        }
    }
    EXPECT_GT(scanned, 10);
    std::string list;
    for (const std::string& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "keys named in the sources but not defined:" << list;
}

}  // namespace
