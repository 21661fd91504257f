// What the audio encoder tests share: the program's preference definitions
// and a small codec definition document, loaded once, and settings changed
// by a test reverted after it.
#pragma once

#include "core/prefs/prefs.h"
#include "core/tools/codec_defs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

inline const std::string kData = VELQ_SOURCE_DIR "/data/";

// In the raw string C++ needs no escapes; the quote entities are for the XML parser, which turns
// them into the quotes around the script after -c.
inline const char* kCodecFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<kzcodecs><codecs><audio>
  <encoder name="LAME">
    <path>lame</path>
    <bitrate min="32" max="320">0</bitrate>
    <samplerate max="48000"/>
    <arg>--quiet</arg>
  </encoder>
  <encoder name="Vorbis">
    <path>sh</path>
    <verinfo arg="-c &quot;echo noise; echo Tool 1.2; echo cut here; echo more&quot;" end="Tool" begin="cut"/>
    <bitrate key="audioenc.vorbis.bitrate" ratio="2" offset="1"/>
  </encoder>
  <encoder name="FLAC"><arg>-s</arg></encoder>
</audio></codecs></kzcodecs>)";

class AudioEncoders : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions((kData + "kzcore.xml").c_str(), "VelquarionPrefs"));
        ASSERT_EQ(0, LoadCodecDefs(true, kCodecFixture, std::strlen(kCodecFixture)));
    }
    static void TearDownTestSuite() { ThePrefs().Clear(); }
    // ASSERT_TRUE leaves only this function when it fails, so the calling test goes on. The key is
    // noted after it has been set, and only its pointer is kept, so pass a literal or a string
    // that outlives TearDown.
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key << "=" << value;
        changed.push_back(key);
    }
    // A key set twice is listed twice and reverted twice.
    void TearDown() override {
        for (const char* key : changed) ThePrefs().Revert(key);
    }
    std::vector<const char*> changed;
};
