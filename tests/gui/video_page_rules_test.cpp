// The rules the video tab and its encoder pages apply, apart from their
// windows: rate kinds, companions of a format or encoder, settings pages,
// sub-page indices, level texts, the preset list and the VFW entries.
#include "core/prefs/pref_enums.h"
#include "gui/ffmpeg_preset_list.h"
#include "gui/vfw_compressors.h"
#include "gui/video_levels.h"
#include "gui/video_tab_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of inputs and expected results through the rule functions of the video tab, with no
// window open. Choices go in as plain numbers or texts, and preference keys, companion formats,
// page keys, level codes or list positions come out. The tests share no state and can run in any
// order. Only the preset test carries a value from one row to the next, since its list grows step
// by step.
TEST(VideoTabRulesTest, TheRateKindFollowsEntryModeAndAutomaticBitrate) {
    // Only entry 0 looks at the other two values: mode 1 gives the quality and mode 2 the target
    // size even with autoBitrate 2, while mode 0 with autoBitrate 1 gives the ratio. Entries 1 to
    // 3 have fixed keys, and entries out of range, here -1 and 7, fall back to the plain bitrate.
    struct Case {
        int entry, mode, autoBitrate;
        const char* key;
        const char* unit;
    } cases[] = {
        {0, 0, 0, "overall.video.bitrate", "Kbps"},     {0, 3, 0, "overall.video.bitrate", "Kbps"},
        {0, 1, 0, "overall.video.quality", ""},         {0, 1, 2, "overall.video.quality", ""},
        {0, 0, 1, "overall.video.bitrateRatio", "%"},   {0, 2, 2, "overall.video.targetSize", "MB"},
        {1, 1, 0, "overall.video.bufSize", "Kbit"},     {2, 0, 1, "overall.video.maxrate", "Kbps"},
        {3, 0, 2, "overall.video.minrate", "Kbps"},     {-1, 0, 0, "overall.video.bitrate", "Kbps"},
        {7, 0, 0, "overall.video.bitrate", "Kbps"},
    };
    for (const Case& c : cases) {
        const RateKind& kind = RateKindFor(c.entry, c.mode, c.autoBitrate);
        EXPECT_STREQ(c.key, kind.prefKey) << c.entry << " " << c.mode << " " << c.autoBitrate;
        EXPECT_STREQ(c.unit, kind.unit) << c.entry << " " << c.mode << " " << c.autoBitrate;
    }
    // A search backwards from position 0 can match only at the very start, so a result of 0 means
    // the list begins with these values.
    EXPECT_EQ(0, std::string(RateKindFor(0, 1, 0).values).rfind("99|95|", 0));
    EXPECT_EQ(0, std::string(RateKindFor(2, 0, 0).values).rfind("16000|12000|", 0));
}

TEST(VideoTabRulesTest, FormatsAndEncodersBringTheirContainerAndFormats) {
    // A -1 means the format brings no companion of that kind. WMV1 brings no container although
    // WMV2 and VC-1 bring ASF, and only VP8 and Theora bring an audio format as well.
    struct FormatCase {
        int format, audio, container;
    } formats[] = {
        {VideoCodecVp8, 2, ContainerWebm},       {VideoCodecFlash, -1, ContainerFlv},
        {VideoCodecTheora, 2, ContainerOgg},     {VideoCodecWmv1, -1, -1},
        {VideoCodecWmv2, -1, ContainerAsf},      {VideoCodecVc1, -1, ContainerAsf},
        {VideoCodecRealVideo, -1, ContainerRealMedia}, {VideoCodecDv, -1, ContainerDv},
        {VideoCodecHuffyuv, -1, ContainerAvi},   {VideoCodecSnow, -1, ContainerAvi},
        {VideoCodecH264, -1, -1},                {VideoCodecMpeg4, -1, -1},
    };
    for (const FormatCase& c : formats) {
        const FormatCompanions companions = CompanionsOfFormat(c.format);
        EXPECT_EQ(c.audio, companions.audioFormat) << c.format;
        EXPECT_EQ(c.container, companions.container) << c.format;
    }
    // No encoder here brings both: x264, Cuda and Xvid bring a format, Theora and Windows Media a
    // container, and FFmpeg neither.
    struct EncoderCase {
        int encoder, format, container;
    } encoders[] = {
        {VideoEncoderX264, VideoCodecH264, -1}, {VideoEncoderCuda, VideoCodecH264, -1},
        {VideoEncoderXvid, VideoCodecXvid, -1}, {VideoEncoderTheora, -1, ContainerOgg},
        {VideoEncoderWindowsMedia, -1, ContainerAsf}, {VideoEncoderFFmpeg, -1, -1},
    };
    for (const EncoderCase& c : encoders) {
        const EncoderCompanions companions = CompanionsOfEncoder(c.encoder);
        EXPECT_EQ(c.format, companions.videoFormat) << c.encoder;
        EXPECT_EQ(c.container, companions.container) << c.encoder;
    }
}

TEST(VideoTabRulesTest, SettingsButtonsAndSubPagesFollowTheChoices) {
    EXPECT_STREQ("videosrc.mencoder", SourceSettingsKey(VideoSourceMencoder));
    EXPECT_STREQ("videosrc.mplayer", SourceSettingsKey(VideoSourceMplayer));
    EXPECT_STREQ("overall.decoding", SourceSettingsKey(VideoSourceFFmpeg));
    EXPECT_STREQ(kWindowsMediaPage, FormatSettingsKey(VideoCodecVc1));
    EXPECT_STREQ("videoenc.dumper", FormatSettingsKey(VideoCodecRaw));
    EXPECT_EQ(nullptr, FormatSettingsKey(VideoCodecMpeg4)) << "acts as the encoder button";
    EXPECT_STREQ("videoenc.ffmpeg", EncoderSettingsKey(VideoEncoderFFmpeg));
    EXPECT_STREQ(kWindowsMediaPage, EncoderSettingsKey(VideoEncoderWindowsMedia));
    // A null key means there is no settings page to open, so callers have to check for it.
    EXPECT_EQ(nullptr, EncoderSettingsKey(VideoEncoderIntel));
    EXPECT_EQ(nullptr, EncoderSettingsKey(VideoEncoderXvid));

    // Encoders 0 to 5 have the strip one above their own number, but 9, 10 and 13 go to 10, 7 and
    // 9, so no formula can replace the table. Strip 0 is the answer for encoders without one, and
    // for -1.
    const int strips[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}, {7, 8}, {8, 0},
                             {9, 10}, {10, 7}, {11, 0}, {13, 9}, {18, 0}, {-1, 0}};
    for (const auto& [encoder, strip] : strips) EXPECT_EQ(strip, StripIndexOfEncoder(encoder)) << encoder;
}

// A value such as 4.1 has no exact binary form. In single precision it is slightly too small, so
// ten times it, cut to a whole number, would give 40 instead of 41. Text without a number gives 0,
// the same as "Auto".
TEST(VideoLevelsTest, LevelTextsAreReadInDoublePrecisionAndRounded) {
    struct Case {
        const char* text;
        int level;
    } cases[] = {{"1.0", 10}, {"1.3", 13}, {"3.1", 31}, {"4.1", 41}, {"5.1", 51}, {"4", 40},
                 {"Auto", 0}, {"", 0},     {"x", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.level, H264LevelOfText(c.text)) << c.text;
    EXPECT_EQ("3.1", H264LevelText(31));
    EXPECT_EQ("4.0", H264LevelText(40));
    // Writing a level and reading it back must not change it, or a saved setting would drift.
    for (int level : {10, 13, 31, 41, 51}) EXPECT_EQ(level, H264LevelOfText(H264LevelText(level)));

    // The codes do not rise with the item's position, so both directions are checked: item 2 gives
    // code 8, and code 8 gives item 2. An unknown item or code gives -1.
    const int codes[] = {0, 10, 8, 4, 6};
    for (int item = 0; item < 5; ++item) {
        EXPECT_EQ(codes[item], IntelMpeg2LevelCode(item));
        EXPECT_EQ(item, IntelMpeg2LevelItem(codes[item]));
    }
    EXPECT_EQ(-1, IntelMpeg2LevelCode(5));
    EXPECT_EQ(-1, IntelMpeg2LevelItem(41));
}

TEST(FfmpegPresetListTest, FilesOfThePresetFolderGoByNameOthersByPathAndNoneTwice) {
    const std::string folder = "/opt/velq/presets";
    struct Step {
        const char* path;
        // True means the file is in the list afterwards, not that the list grew. The second step
        // adds nothing and still gives true, and only the path without a folder is refused.
        bool added;
        const char* list;
    } steps[] = {
        {"/opt/velq/presets/fast.ffpreset", true, "fast"},
        {"/opt/velq/presets/fast.ffpreset", true, "fast"},
        {"/home/u/my presets/hq.ffpreset", true, "fast;/home/u/my presets/hq.ffpreset"},
        {"/opt/velq/presets/veryfast.ffpreset", true, "fast;/home/u/my presets/hq.ffpreset;veryfast"},
        {"/opt/velq/presetsX/a.ffpreset", true, "fast;/home/u/my presets/hq.ffpreset;veryfast;/opt/velq/presetsX/a.ffpreset"},
        {"nofolder.ffpreset", false, "fast;/home/u/my presets/hq.ffpreset;veryfast;/opt/velq/presetsX/a.ffpreset"},
    };
    // Kept across the steps, so each row's text is the whole list after that step. The presetsX
    // row shows that the folder must match as a whole name: sharing its first letters is not
    // enough, and such a file goes by its full path.
    std::string list;
    for (const Step& step : steps) {
        EXPECT_EQ(step.added, AddPresetFile(list, step.path, folder)) << step.path;
        EXPECT_EQ(step.list, list) << step.path;
    }
    std::string holdsVeryfast = "veryfast";
    // A plain text search for "fast" would find it inside "veryfast" and leave the new preset out.
    // Entries have to be compared whole, between the semicolons.
    AddPresetFile(holdsVeryfast, "/opt/velq/presets/fast.ffpreset", folder);
    EXPECT_EQ("veryfast;fast", holdsVeryfast) << "a name inside another entry is no match";
}

TEST(VfwEntriesTest, TheBracketedHandlerIsMatchedExactly) {
    const VfwCompressor xvid{"Xvid MPEG-4 Codec", 0x64697678};
    EXPECT_EQ("Xvid MPEG-4 Codec [0x64697678]", VfwEntryText(xvid));
    // Entry 1 carries the digits of the Xvid handler in its description but has 0x1 in brackets.
    // The empty entry at position 4 hides the one after it from the search.
    const std::vector<std::string> entries = {
        "Cinepak Codec [0x64697663]",
        "Codec 0x64697678 clone [0x1]",
        VfwEntryText(xvid),
        "Intel IYUV codec [0xabcd]",
        "",
        "After the gap [0xef]",
    };
    EXPECT_EQ(2, FindVfwEntry(entries, 0x64697678, "")) << "not the entry that only names its digits";
    EXPECT_EQ(3, FindVfwEntry(entries, 0xABCD, "")) << "hexadecimal letters";
    // 0xbcd is the tail of "0xabcd", so this would match if texts were compared instead of whole
    // numbers.
    EXPECT_EQ(-1, FindVfwEntry(entries, 0xbcd, "")) << "a part of a handler is no match";
    EXPECT_EQ(-1, FindVfwEntry(entries, 0xef, "")) << "the scan ends at the first empty entry";
    // With handler 0 the search goes by the description and ignores case. With no text either,
    // there is nothing to look for and the result is -1.
    EXPECT_EQ(3, FindVfwEntry(entries, 0, "iyuv"));
    EXPECT_EQ(-1, FindVfwEntry(entries, 0, ""));
    uint32_t handler = 0;
    ASSERT_TRUE(VfwEntryHandler(entries[3], handler));
    EXPECT_EQ(0xabcdu, handler);
    ASSERT_TRUE(VfwEntryHandler(entries[1], handler));
    EXPECT_EQ(0x1u, handler) << "the bracketed handler, not the digits of the description";
    EXPECT_FALSE(VfwEntryHandler("no handler", handler));
}

}  // namespace
