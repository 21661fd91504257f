/*
 * Loads the shared codec definitions from a file and from memory and looks entries up by the paths
 * the helpers build. A return of 0 means success; a missing file, malformed XML and null text must
 * give another value.
 */
#include "core/tools/codec_defs.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(CodecDefinitions, LoadFromFileOrMemoryReportsFailure) {
    TempDir dir;
    EXPECT_NE(0, LoadCodecDefs(false, dir.file("missing.xml").c_str(), 0));
    EXPECT_NE(0, LoadCodecDefs(true, "<kzcodecs><codecs>", 0));
    EXPECT_NE(0, LoadCodecDefs(true, nullptr, 0));
    ASSERT_TRUE(WriteFile(dir.file("kzcodecs.xml"), "<kzcodecs><codecs><audio><encoder name=\"A\"/></audio></codecs>"
                                                    "<muxers><muxer name=\"VCD\"/></muxers></kzcodecs>"));
    ASSERT_EQ(0, LoadCodecDefs(false, dir.file("kzcodecs.xml").c_str(), 0));
    // The lock lasts to the end of the test, so the last load also runs while this thread holds
    // it.
    CXMLLock lock(CodecDefs());
    EXPECT_TRUE(CodecDefs().goToKey(CodecEncoderPath("A").c_str()));
    EXPECT_TRUE(CodecDefs().goToKey(CodecMuxerPath("VCD").c_str()));
    EXPECT_FALSE(CodecDefs().goToKey(CodecEncoderPath("B").c_str()));
    const char text[] = "<r><codecs/></r>trailing";
    // sizeof counts the terminating null, hence the - 1: 16 characters are passed and "trailing"
    // stays outside.
    EXPECT_EQ(0, LoadCodecDefs(true, text, sizeof "<r><codecs/></r>" - 1)) << "only the given length is read";
}

}  // namespace
