// MP4Box's format answers per job.
#include "tests/encoders/muxer_fixture.h"

namespace {

// The shared MP4Box object answers each job by that job's output: a 3GP job
// before it does not make an MP4 job with MP3 audio look unsupported.
TEST_F(MuxerTest, Mp4boxFormatsFollowEachJobNotThePreviousOne) {
    auto muxer = Make(MuxerMp4Box);
    Add(0, MuxStreamVideo, "/v/a.264");
    TranscodeJob phoneJob;
    phoneJob.container = 13;
    phoneJob.muxStreams[0] = job.muxStreams[0];
    EXPECT_NE("", muxer->BuildCommand(&phoneJob, "/v/out.3gp"));
    EXPECT_FALSE(muxer->IsFormatSupportedForJob(&phoneJob, "MP3"));
    job.container = 3;
    EXPECT_TRUE(muxer->IsFormatSupportedForJob(&job, "MP3"));
    EXPECT_TRUE(muxer->IsFormatSupported("MP3"));
}

}  // namespace
