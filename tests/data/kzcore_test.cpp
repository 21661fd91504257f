// The program's own preference files load through the real loader, and every
// preference key the sources name exists in the definition file.
#include "core/prefs.h"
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

TEST_F(DefinitionFile, ValueFilesApplyCleanly) {
    for (const char* file : {"kzcore64.xml", "defaults.xml"}) {
        std::string path = kData + file;
        ASSERT_TRUE(FileExist(path.c_str())) << file;
        EXPECT_EQ(0, prefs->LoadPresetFile(path.c_str(), nullptr, false)) << file;
    }
    // Every key of the revert keep list exists.
    for (const char* const* k = kRevertKeepList; *k; ++k) EXPECT_NE(nullptr, prefs->Lookup(*k)) << *k;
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
