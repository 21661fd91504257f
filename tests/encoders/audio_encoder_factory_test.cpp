// The audio encoder factory: each type's class, named after its item, and
// the unnamed encoder of a number without one.
#include "encoders/audio_encoder_families.h"
#include "tests/encoders/audio_encoder_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// Pairs a type number with the name and the exact class CreateAudioEncoder must give for it. One
// test goes through the known numbers and two without an item; the other checks how the unnamed
// encoder answers when it has no codec entry to ask.
struct FactoryCase {
    int type;
    const char* name;
    // A reference is enough, since type_info objects live until the program ends.
    const std::type_info& type_info;
};

// Several numbers share a class, such as 9 and 18 with CFIISMP3, so only the name tells those
// encoders apart.
TEST_F(AudioEncoders, FactoryMakesEachTypesClassNamedAfterItsItem) {
    const FactoryCase cases[] = {
        {0, "LAME", typeid(CLameMP3)},           {1, "Vorbis", typeid(CVorbis)},
        {2, "Nero AAC", typeid(CNeroEncoder)},   {3, "FAAC", typeid(CFaac)},
        {5, "QuickTime AAC", typeid(CAudioEncoder)}, {8, "Helix MP3", typeid(CHelixMP3)},
        {9, "Fraunhofer MP3", typeid(CFIISMP3)}, {18, "MP3HD", typeid(CFIISMP3)},
        {11, "Speex", typeid(CSpeex)},           {12, "AMR", typeid(CAmr)},
        {13, "FFmpeg", typeid(CFFmpegAudioEncoder)}, {16, "FLAC", typeid(CAudioEncoder)},
        {20, "ALS", typeid(CAudioEncoder)},      {24, "Command Line", typeid(CGeneric)},
        {26, "TwoLAME", typeid(CAudioEncoder)},  {27, "Opus", typeid(CAudioEncoder)},
        // No item: no name, so no entry is ever looked up under a made-up one.
        {99, "", typeid(CAudioEncoder)},         {-1, "", typeid(CAudioEncoder)},
    };
    for (const FactoryCase& c : cases) {
        std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(c.type);
        // Must stop the test on null, because the next line dereferences the pointer.
        ASSERT_NE(nullptr, encoder);
        EXPECT_EQ(c.type_info, typeid(*encoder)) << c.type;
        EXPECT_STREQ(c.name, encoder->GetName()) << c.type;
        EXPECT_STREQ(c.name, encoder->log.tag) << c.type;
        EXPECT_TRUE(encoder->IsAudioEncoder());
        EXPECT_EQ(0u, encoder->flags);
    }
}

// Without an entry the encoder falls back to 128 for the bitrate, 0 for the range and yes for the
// sample rate, while Prepare and Open fail. The null process shows that Open started nothing.
TEST_F(AudioEncoders, UnnamedEncoderHasNoEntry) {
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(-1);
    EXPECT_FALSE(encoder->Prepare(nullptr));
    EXPECT_EQ(128, encoder->GetBitrate(nullptr));
    EXPECT_EQ(0u, encoder->GetBitrateRange());
    EXPECT_TRUE(encoder->IsSampleRateSupported(96000));
    EXPECT_EQ("", encoder->GetVersionInfo(nullptr));
    EXPECT_FALSE(encoder->Open("out.mp3", nullptr, nullptr));
    EXPECT_EQ(nullptr, encoder->process);
}

}  // namespace
