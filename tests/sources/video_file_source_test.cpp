// The raw-file source: the file in chunks of the frame size.
#include "core/job/video_source.h"
#include "core/media/color_space.h"
#include "tests/support/temp_dir.h"
#include "tests/sources/decoder_source_checks.h"

#include <memory>
#include <string>
#include <vector>

using namespace decoder_checks;

namespace {

// The last chunk of the file is delivered too, however short.
TEST_F(DecoderSources, RawFileComesInChunksWithItsTail) {
    TempDir dir;
    std::string bytes(200000, '\0');
    // Neighbouring bytes differ, so a byte lost or doubled where two chunks meet changes the
    // comparison with the original.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFile(dir.file("raw.yuv"), bytes));
    Task* task = Queue(dir.file("raw.yuv").c_str(), 0);
    std::unique_ptr<CVideoSource> source = CreateVideoSource(9);
    ASSERT_TRUE(source->OpenVideo(task, nullptr) && source->ReadHeader(nullptr));
    EXPECT_EQ(kColorRaw, source->format.colorSpace);
    std::vector<char> chunk(static_cast<size_t>(source->frameSize));
    std::string read;
    std::vector<int> sizes;
    // The loop ends on the first result that is not positive. Each size is kept, because the
    // joined bytes alone wouldn't show how the file was cut.
    for (int n; (n = source->ReadFrame(chunk.data())) > 0;) {
        sizes.push_back(n);
        read.append(chunk.data(), static_cast<size_t>(n));
    }
    // Three chunks of 65536 make 196608 bytes, which leaves 3392 of the 200000.
    EXPECT_EQ((std::vector<int>{65536, 65536, 65536, 3392}), sizes);
    EXPECT_TRUE(read == bytes);
    EXPECT_EQ(-1, source->ReadFrame(chunk.data())) << "the end stays the end";
    source->Close();
    // A file that doesn't exist must already fail in OpenVideo, before any header is read.
    std::unique_ptr<CVideoSource> missing = CreateVideoSource(9);
    EXPECT_FALSE(missing->OpenVideo(Queue(dir.file("none.yuv").c_str(), 0), nullptr));
}

}  // namespace
