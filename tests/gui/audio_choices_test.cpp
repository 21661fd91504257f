// The audio pages' rules as tables: the formats each encoder makes (with the
// program's own format list), the AAC+ choices, the sample-rate texts, the
// channels the mapping offers and the external file dialog's filter.
#include "gui/audio_choices.h"

#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the rules behind the audio pages as plain functions, without a window. The fixture loads
// the program's real preference definitions, because two of the tests hold the encoders' format
// names against the list in that file, and a name spelt differently in either place would fail.
// The remaining tests use no fixture, as they load no definitions and only pass values in and
// compare what comes back.
class AudioChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    }
    void TearDown() override { ThePrefs().Clear(); }
};

TEST_F(AudioChoicesTest, EveryFormatAnEncoderMakesIsAnItemOfTheFormatList) {
    for (int encoder = 0; encoder <= AudioEncoderOpus; ++encoder) {
        const char* formats = EncoderFormats(encoder);
        // Null means that the encoder has no list of its own, so there is nothing to look up.
        if (!formats) continue;
        std::string rest = formats;
        // Takes the '|' separated list apart from the front: "A|B" yields "A" and leaves "B", then
        // yields "B" and leaves nothing, which ends the loop.
        while (!rest.empty()) {
            const std::string item = rest.substr(0, rest.find('|'));
            rest = rest.find('|') == std::string::npos ? "" : rest.substr(rest.find('|') + 1);
            bool listed = false;
            // The enumeration has no count; its end shows as a null or empty text. The pointer is
            // tested before it is read.
            for (int n = 0; GetPrefEnumText("overall.audio.format", n) && *GetPrefEnumText("overall.audio.format", n); ++n)
                listed = listed || item == GetPrefEnumText("overall.audio.format", n);
            EXPECT_TRUE(listed) << "encoder " << encoder << ": " << item;
        }
    }
    EXPECT_EQ(nullptr, EncoderFormats(-1));
    // Opus is the highest encoder number, so the next one must be refused. An encoder added after
    // it needs this bound and the loop's moved.
    EXPECT_EQ(nullptr, EncoderFormats(AudioEncoderOpus + 1));
}

TEST_F(AudioChoicesTest, WhatEachEncoderMakesAndTheFormatItFallsBackTo) {
    struct Case {
        int encoder;
        const char* format;
        bool produces;
        const char* fallback;  // the first format it makes; null for none
    } cases[] = {
        {AudioEncoderLame, "MP3", true, "MP3"},
        {AudioEncoderLame, "HE-AAC V2", false, "MP3"},
        {AudioEncoderFaac, "HE-AAC", false, "LC-AAC"},
        {AudioEncoderNeroAac, "HE-AAC V2", true, "LC-AAC"},
        {AudioEncoder3gppAacPlus, "LC-AAC", false, "HE-AAC"},
        {AudioEncoderQuickTimeAac, "HE-AAC V2", false, "LC-AAC"},  // "HE-AAC" is an item, not a prefix
        {AudioEncoderAdpcm, "PCM", false, "ADPCM"},                // nor "PCM" a part of "ADPCM"
        {AudioEncoderFFmpeg, "PCM", true, "MP3"},
        {AudioEncoderMencoder, "LC-AAC", false, "MP3"},
        {AudioEncoderFlac, "Default", false, "FLAC"},
        {AudioEncoderAls, "Default", true, nullptr},  // "Default" is item 0, never a fallback
        {AudioEncoderTwoLame, "MP3", false, "MP2"},
        {AudioEncoderCommandLine, "Sonic", true, nullptr},
        {AudioEncoderNone, "WMA 7", true, nullptr},
        {AudioEncoderOpus, "Vorbis", true, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.produces, EncoderProducesFormat(c.encoder, c.format)) << c.encoder << " " << c.format;
        const int first = FirstFormatOf(c.encoder);
        if (!c.fallback) {
            // -1 stands for no format to fall back to, and the row is finished, as there is no
            // text to compare.
            EXPECT_EQ(-1, first) << c.encoder;
            continue;
        }
        // At least 1, since item 0 is "Default". ASSERT keeps a wrong index from being used for
        // the text lookup below.
        ASSERT_GE(first, 1) << c.encoder;
        EXPECT_STREQ(c.fallback, GetPrefEnumText("overall.audio.format", first)) << c.encoder;
    }
}

TEST(AudioChoices, TheAacPlusSettingsOfAFormatAndOfABitrate) {
    // Names are compared exactly, case included: "HE-AAC V2" gives mode 3, while "HE-AAC v2" gives
    // -1 for both, the answer for a format that is not AAC+.
    struct FormatCase {
        const char* format;
        int type, mode;
    } formats[] = {{"HE-AAC", 0, 1}, {"HE-AAC V2", 0, 3}, {"LC-AAC", 1, 1}, {"MP3", -1, -1}, {"HE-AAC v2", -1, -1}};
    for (const FormatCase& c : formats) {
        const AacPlusChoice choice = AacPlusChoiceForFormat(c.format);
        EXPECT_EQ(c.type, choice.type) << c.format;
        EXPECT_EQ(c.mode, choice.mode) << c.format;
    }
    // Mode 3 holds up to 48 kbit/s and becomes 1 above: 48 keeps it, 49 does not. Type 0 goes up
    // to 128, type 2 up to 256, and beyond that only type 1 is left: 129 turns 0 into 2, and 257
    // turns 2 into 1. Downwards, 96 turns 2 back into 0, but type 1 stays even at 49.
    struct RateCase {
        int kbps, mode, type;
        int modeAfter, typeAfter;
    } rates[] = {
        {64, 3, 0, 1, 0},  {48, 3, 0, 3, 0},  {49, 3, 1, 1, 1},  {160, 1, 0, 1, 2}, {129, 0, 0, 0, 2},
        {128, 1, 0, 1, 0}, {320, 1, 0, 1, 1}, {257, 1, 2, 1, 1}, {96, 1, 2, 1, 0},  {256, 2, 2, 2, 2},
    };
    for (const RateCase& c : rates) {
        // Copies, because FitAacPlusToBitrate changes its arguments in place and the rows are
        // constant.
        int mode = c.mode, type = c.type;
        FitAacPlusToBitrate(c.kbps, mode, type);
        EXPECT_EQ(c.modeAfter, mode) << c.kbps;
        EXPECT_EQ(c.typeAfter, type) << c.kbps;
    }
}

TEST(AudioChoices, SampleRateTextsAndItems) {
    struct Case {
        const char* text;
        int rate;
    } cases[] = {{"44100 Hz", 44100}, {"48000", 48000}, {"original", 0}, {"", 0}, {"  22050", 22050}, {"8k", 8}};
    // Only the leading digits count, after any blanks: "8k" is 8 and not 8000. Text without a
    // number gives 0, as "original" does.
    for (const Case& c : cases) EXPECT_EQ(c.rate, SampleRateFromText(c.text)) << c.text;
    EXPECT_EQ("8000 Hz|44100 Hz", SampleRateItems("8000|44100"));
    // Bars, semicolons and commas all separate, and a doubled or trailing separator must not leave
    // an item that is just " Hz".
    EXPECT_EQ("8000 Hz|44100 Hz", SampleRateItems("8000;;44100;"));
    EXPECT_EQ("11025 Hz|22050 Hz", SampleRateItems("11025,22050"));
    EXPECT_EQ("96000 Hz", SampleRateItems("96000"));
    EXPECT_EQ("", SampleRateItems(""));
}

TEST(AudioChoices, TheSourceChannelsTheMappingOffers) {
    // What the decoder is asked for: two channels, but four and six for those layouts.
    const int expected[] = {2, 2, 2, 2, 2, 4, 6, 2};
    // The position in the array is the mapping's value: 5 asks for four channels, 6 for six, and
    // the others for two.
    for (int value = 0; value < 8; ++value) EXPECT_EQ(expected[value], SourceChannelsFor(value)) << value;
}

TEST(AudioChoices, TheExternalFileFilterListsTheAudioTypes) {
    const std::string filter = AudioFileFilter();
    // The filter alternates descriptions and patterns, separated by '|'. The first pair gathers
    // all audio types, so the dialog opens with every one of them showing.
    EXPECT_EQ(0u, filter.find("Audio Files|*.mp2;*.mpa;*.mp3;")) << filter;
    EXPECT_NE(std::string::npos, filter.find("|MPEG-1 Layer 3 (mp3)|*.mp3|"));
    EXPECT_NE(std::string::npos, filter.find("|FLAC Audio (flac)|*.flac|"));
    EXPECT_EQ(std::string::npos, filter.find("*.avi")) << "video types are not offered";
    EXPECT_EQ(std::string::npos, filter.find(";|")) << "no ';' before a '|'";
    const std::string tail = "|All Files|*";
    // The last match must end exactly at the end of the filter, so the entry for all files closes
    // the list.
    EXPECT_EQ(filter.size() - tail.size(), filter.rfind(tail));
}

}  // namespace
