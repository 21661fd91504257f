// A font configuration of the test's own (FONTCONFIG_FILE): a temporary
// folder with the given DejaVu faces copied in, or none, and its own cache.
#pragma once

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace font_test {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

class FontConfigFixture {
public:
    // Faces are file names in the DejaVu folder; an empty list makes a machine without fonts.
    explicit FontConfigFixture(const std::vector<std::string>& faces) {
        const std::string fonts = dir_.file("fonts");
        std::filesystem::create_directories(fonts);
        for (const std::string& face : faces) {
            std::error_code error;
            std::filesystem::copy_file(kDejaVuFolder + face, fonts + "/" + face, error);
            EXPECT_FALSE(error) << "needs " << kDejaVuFolder << face;
        }
        const std::string conf = dir_.file("fonts.conf");
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                            << "<dir>" << fonts << "</dir>\n<cachedir>" << dir_.file("cache") << "</cachedir>\n"
                            << "</fontconfig>\n";
        const char* old = std::getenv("FONTCONFIG_FILE");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }
    ~FontConfigFixture() {
        if (hadOld_) setenv("FONTCONFIG_FILE", old_.c_str(), 1);
        else unsetenv("FONTCONFIG_FILE");
    }
    std::string Face(const std::string& file) const { return dir_.file("fonts/" + file); }

private:
    TempDir dir_;
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace font_test
