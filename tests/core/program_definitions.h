// The program's own data files for tests that run the core: preference
// definitions, defaults, codec definitions and the core's string table.
#pragma once

#include "core/host/core_strings.h"
#include "core/prefs/prefs.h"
#include "core/tools/codec_defs.h"

#include <gtest/gtest.h>

#include <string>

// The program's preference definitions, defaults and codec definitions.
inline void LoadProgramDefinitions() {
    const std::string data = VELQ_SOURCE_DIR "/data/";
    ASSERT_EQ(0, LoadCoreDefinitions(false, (data + "kzcore.xml").c_str(), 0, "VelquarionPrefs"));
    ASSERT_EQ(0, LoadPresetFile((data + "defaults.xml").c_str(), nullptr, false));
    ASSERT_EQ(0, LoadCodecDefs(false, (data + "kzcodecs.xml").c_str(), 0));
}

// The same with the core's texts of lang.xml, for tests that read logged or shown messages.
inline void LoadProgramDefinitionsAndStrings() {
    ASSERT_NO_FATAL_FAILURE(LoadProgramDefinitions());
    char languages[256] = {};
    CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0, languages, sizeof languages);
}
