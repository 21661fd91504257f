// The Xvid encoder's settings as xvidcore gets them: the quantiser of quality
// mode, the key interval, the B-frame and global flags by profile and field
// order, the threads, the frame record's flags, the input layouts and the
// version text; and a library that cannot be loaded.
#include "core/media/color_space.h"
#include "encoders/xvid_encoder.h"
#include "encoders/xvid_settings.h"
#include "tests/encoders/in_process_encoder_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how preferences turn into the numbers and flag words that xvidcore is given, mostly by
// calling the settings functions directly with no library loaded. Each test writes preferences
// through the fixture's Set and then compares whole values, so an extra bit fails as surely as a
// missing one. Settings add up within a test, which makes the order of the Set calls part of the
// expectation. The last test uses a CXvid object whose library is absent and walks through its
// calls after the failed Open.
class XvidSettings : public InProcessEncoders {};

TEST_F(XvidSettings, QualityGivesTheNearestQuantiserFraction) {
    // The columns are quality, increment and base, the quantiser being increment / base. The rows
    // fit 31 - 0.3 * quality: 33 gives 31 - 9.9 = 21.1, hence 211 / 10, while 50 gives exactly 16
    // and keeps the base at 1.
    const int cases[][3] = {{100, 1, 1}, {0, 31, 1}, {33, 211, 10}, {50, 16, 1}, {99, 13, 10}};
    for (const auto& c : cases) {
        const XvidFraction q = XvidQualityQuantiser(c[0]);
        EXPECT_EQ(c[1], q.increment) << c[0];
        EXPECT_EQ(c[2], q.base) << c[0];
    }
}

TEST_F(XvidSettings, KeyIntervalIsTenSecondsUnlessGiven) {
    // Ten seconds at 30000/1001 frames per second are 299.7 frames, cut down to 299. A given
    // interval of 48 is taken as it is, whatever the rate.
    EXPECT_EQ(299, XvidMaxKeyInterval(0, 30000, 1001));
    EXPECT_EQ(250, XvidMaxKeyInterval(0, 25, 1));
    EXPECT_EQ(48, XvidMaxKeyInterval(48, 30000, 1001));
}

TEST_F(XvidSettings, ProfileRowsAndPresetsTakeTheNearestEntry) {
    EXPECT_STREQ("", XvidProfileRow(0).name);
    EXPECT_EQ(240, XvidProfileRow(5).code);
    EXPECT_EQ(6291456, XvidProfileRow(16).vbvSize);
    // An index outside the table is clamped and not refused: 40 ends at the last row and -1 at the
    // first.
    EXPECT_STREQ("dxnhdtv", XvidProfileRow(40).name);
    EXPECT_STREQ("", XvidProfileRow(-1).name);
    EXPECT_EQ(142, XvidVopPreset(5));
    EXPECT_EQ(142, XvidVopPreset(9));
    EXPECT_EQ(83, XvidMotionPreset(3));
    EXPECT_EQ(0, XvidMotionPreset(-2));
}

TEST_F(XvidSettings, BFramesAndGlobalFlagsFollowTheProfile) {
    Set("videoenc.xvid.bframes", "3");
    Set("videoenc.xvid.b_ratio", "140");
    Set("videoenc.xvid.b_offset", "90");
    Set("videoenc.xvid.closedgop", "1");
    Set("videoenc.xvid.packed", "0");
    const struct {
        int row;
        int fieldOrder;
        int maxBFrames;
        int ratio;
        int global;
    } cases[] = {
        {0, 'p', 3, 140, 0x2},    // unrestricted
        {1, 'p', 0, 0, 0x2},      // simple profile: no B-frames
        {11, 'p', 0, 0, 0x22},    // DivX handheld: never
        {11, 't', 0, 0, 0x22},
        {12, 'p', 0, 0, 0x22},    // DivX portable: not for a progressive picture
        {12, 't', 1, 140, 0x23},  // interlaced: at most the row's one
        {16, 'b', 2, 140, 0x23},
    };
    for (const auto& c : cases) {
        // Packs row and field order into one number for the failure text: row 12 with 't' (116)
        // shows as 12116.
        SCOPED_TRACE(c.row * 1000 + c.fieldOrder);
        // A zeroed record for each row, so that no value from the previous row can pass for one
        // set now.
        XvidCreate create{};
        SetXvidGopFields(create, XvidProfileRow(c.row), c.fieldOrder);
        EXPECT_EQ(c.maxBFrames, create.maxBFrames);
        EXPECT_EQ(c.ratio, create.bQuantRatio);
        // The offset goes with the ratio: the preference's 90 where B-frames are allowed, 0 where
        // the profile rules them out.
        EXPECT_EQ(c.ratio ? 90 : 0, create.bQuantOffset);
        EXPECT_EQ(c.global, create.globalFlags);
    }
    // With the unrestricted row the preference alone adds bit 0x1. Rows 12 and 16 above had that
    // bit with the preference off, as soon as they allowed B-frames.
    Set("videoenc.xvid.packed", "1");
    XvidCreate create{};
    SetXvidGopFields(create, XvidProfileRow(0), 'p');
    EXPECT_EQ(0x3, create.globalFlags);
}

TEST_F(XvidSettings, ThreadsAreCappedAndSharedAmongWorkers) {
    Set("overall.task.adjustThreads", "0");
    EXPECT_EQ(4, XvidThreads(8, 1));
    EXPECT_EQ(2, XvidThreads(2, 1));
    EXPECT_EQ(4, XvidThreads(8, 3)) << "not shared unless asked";
    Set("overall.task.adjustThreads", "1");
    // Eight shared by three workers is 2 after integer division, which is already below the cap of
    // 4.
    EXPECT_EQ(2, XvidThreads(8, 3));
    Set("videoenc.xvid.threads", "6");
    EXPECT_EQ(4, XvidThreads(8, 2));
}

TEST_F(XvidSettings, FrameFlagsFromThePreferences) {
    EXPECT_EQ(0, XvidVolFlags('p'));
    Set("videofilter.deint.mode", "0");
    EXPECT_EQ(0x20, XvidVolFlags('t')) << "an interlaced picture that is not deinterlaced";
    Set("videoenc.xvid.quantType", "MPEG");
    Set("videoenc.xvid.qpel", "1");
    Set("videoenc.xvid.gmc", "1");
    // The deinterlacing mode is still 0 here, yet 0x20 is gone because the picture is progressive.
    EXPECT_EQ(0x1 | 0x4 | 0x8, XvidVolFlags('p'));

    // The defaults: VOP preset 5 and mode decision, motion preset 6.
    EXPECT_EQ(142 | 0x100, XvidVopFlags());
    Set("videoenc.xvid.vop", "0");
    Set("videoenc.xvid.vhq", "Off");
    Set("videoenc.xvid.hqac", "0");
    EXPECT_EQ(0, XvidVopFlags());
    Set("videoenc.xvid.hqac", "1");
    Set("videoenc.xvid.greyscale", "1");
    Set("videoenc.xvid.bvhq", "1");
    EXPECT_EQ(0x80 | 0x40 | 0x2000, XvidVopFlags());

    Set("videoenc.xvid.meQuality", "6");
    Set("videoenc.xvid.vhq", "Wide search");
    // The first argument holds VOP flags: 14 is 8 + 4 + 2, and with plain 2 the 0x100 bit drops
    // out. The second is false for a first pass, the one case in which the turbo setting adds its
    // bits.
    EXPECT_EQ(15443 | 0x200 | 0x80 | 0x100 | 0xfc000, XvidMotionFlags(14, true));
    EXPECT_EQ(15443 | 0x200 | 0x80 | 0xfc000, XvidMotionFlags(2, true)) << "8x8 quarter pixel only with 4 vectors";
    Set("videoenc.xvid.turbo", "1");
    EXPECT_EQ(15443 | 0x200 | 0x80 | 0xfc000, XvidMotionFlags(2, true));
    EXPECT_EQ(15443 | 0x200 | 0x80 | 0xfc000 | 0x3e000000, XvidMotionFlags(2, false)) << "a first pass";
    Set("videoenc.xvid.vhq", "Limited search");
    Set("videoenc.xvid.turbo", "0");
    EXPECT_EQ(15443 | 0x200 | 0x80 | 0x14000, XvidMotionFlags(2, true));
}

TEST_F(XvidSettings, InputLayoutByColourSpace) {
    // Columns are colour space, xvidcore's code and bytes per row at width 64: one byte per pixel
    // for planar layouts, two for YUY2 (128), three for 24-bit RGB (192). A layout the encoder
    // does not take gives 0 for both.
    const int cases[][3] = {{kColorI420, 0x2, 64},      {kColorYV12, 0x4, 64},  {kColorYUY2, 0x8, 128},
                            {kColorRGB24, 0x10000, 192}, {kColorBGR24, 0x200, 192}, {kColorI444, 0, 0}};
    for (const auto& c : cases) {
        const XvidInputLayout layout = XvidInputFor(c[0], 64);
        EXPECT_EQ(c[1], layout.colorSpace) << c[0];
        EXPECT_EQ(c[2], layout.stride) << c[0];
    }
}

TEST_F(XvidSettings, VersionTextNamesTheFeaturesInOrder) {
    XvidGlobalInfoRecord info{};
    info.actualVersion = 0x10307;
    // Bit 0x20 is named last although 0x200 is higher, so the names follow a fixed list and not
    // the bit order. Without a build text the version number is printed in hexadecimal.
    info.cpuFlags = 0x1 | 0x8 | 0x200 | 0x20;
    EXPECT_EQ("xvid version 10307\nCPU flags: mmx sse2 sse4.1 3dnow-ext", XvidVersionText(info));
    info.build = "xvid-1.3.7";
    info.cpuFlags = 0;
    EXPECT_EQ("xvid-1.3.7\nCPU flags:", XvidVersionText(info));
}

TEST_F(XvidSettings, MissingLibraryFailsTheOpenNamingIt) {
    // Only the path is formed and no file is created, so the load fails whether or not the machine
    // has xvidcore.
    const std::string missing = dir.file("libxvidcore.so.4");
    Set("videoenc.xvid.path", missing.c_str());
    job.format = VideoFormat{kColorI420, 64, 48, 'p', 25, 1, 1, 1, 0};
    CXvid encoder;
    EXPECT_EQ(static_cast<uint32_t>(VideoEncVideoOnly | VideoEncReportsBitrate | VideoEncNoConsole), encoder.flags);
    EXPECT_STREQ("m4v", encoder.GetExtension());
    // The format is accepted before any library is needed; the failure belongs to Open.
    ASSERT_TRUE(encoder.SetVideoFormat(&job.format, nullptr));
    EXPECT_FALSE(encoder.Open(&job));
    EXPECT_TRUE(Logged(missing + " cannot be loaded"));
    // After a failed Open the remaining calls must still return, with an error value where they
    // have one, since a caller may run its usual ending.
    EXPECT_EQ(-1, encoder.WriteVideo("abcd", 4));
    EXPECT_FALSE(encoder.Run(dir.file("out.m4v").c_str()));
    encoder.Finish(0);
    encoder.Close();
    EXPECT_EQ("", encoder.GetVersionInfo(nullptr));
    EXPECT_EQ(-1.0f, encoder.GetCpuUsage());
}

}  // namespace
