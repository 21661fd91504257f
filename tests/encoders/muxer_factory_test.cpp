// The multiplexer factory: each type with its name and tool, and the engine's
// table made through the installed factory.
#include "core/job/muxer_table.h"
#include "tests/encoders/muxer_fixture.h"

namespace {

// Pins which name and default tool path belong to each multiplexer type number, 0 to 7, and that
// numbers just outside that range give no object. A second test follows the engine's own route:
// install the factory, create the table, look up a type, destroy the table.
struct IdentityCase {
    int type;
    const char* name;
    const char* path;
};

TEST_F(MuxerTest, FactoryMakesEachTypeWithItsNameAndTool) {
    const IdentityCase cases[] = {
        {0, "MP4Box", "mp4box"}, {1, "MKVMerge", "mkvmerge"}, {2, "tsMuxeR", "tsmuxer"},
        {3, "MEncoder", "mencoder"}, {4, "FFmpeg", "ffmpeg"}, {5, "PMP", "pmp_muxer"},
        {6, "MP4Creator", "mp4creator"}, {7, "VCD", "vcdimager"},
    };
    for (const IdentityCase& c : cases) {
        auto muxer = Make(c.type);
        ASSERT_TRUE(muxer) << c.type;
        EXPECT_STREQ(c.name, muxer->GetName());
        EXPECT_EQ(c.path, muxer->GetPath());
        EXPECT_STREQ("out", muxer->GetExtension());
    }
    // The name field is stored apart from what GetName returns, so it gets its own check.
    const char* const labels[] = {"MP4Box", "MKVMerge", "tsMuxeR", "MEncoder", "FFmpeg", "PMP", "MP4Creator", "VCD"};
    for (int type = 0; type < 8; ++type) EXPECT_EQ(labels[type], Make(type)->name);
    EXPECT_FALSE(Make(8));
    EXPECT_FALSE(Make(-1));
}

TEST_F(MuxerTest, EngineTableUsesTheInstalledFactory) {
    InstallMuxerFactory();
    ASSERT_EQ(0, CreateMuxerTable());
    ASSERT_TRUE(GetMuxer(MuxerFfmpeg));
    EXPECT_STREQ("FFmpeg", GetMuxer(MuxerFfmpeg)->GetName());
    DestroyMuxerTable();
    // After the table is destroyed a lookup gives null, not a stale object.
    EXPECT_FALSE(GetMuxer(MuxerFfmpeg));
}

}  // namespace
