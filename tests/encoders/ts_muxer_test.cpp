// tsMuxeR's meta file, its command and its disc output.
#include "kzcommon/file_utils.h"
#include "platform/command_line.h"
#include "tests/encoders/muxer_fixture.h"

#include <string>
#include <vector>

namespace {

// Checks the muxer's two products, the meta text made from the job's streams and the command that
// hands the meta file to the tool. BuildCommand puts the meta file first and the output last, and
// the output setting decides whether that is the given file or a place under the task's
// destination folder. Run is then tried with a fake tool, because the meta file exists only while
// the tool works.
TEST_F(MuxerTest, TsMetaFileAndDiscOutput) {
    SetPrefFromText("overall.video.mode", "2");
    SetPrefFromText("overall.video.bufSize", "2000");
    SetPrefFromText("overall.video.bitrate", "8000");
    job.videoBitrate = 8000;
    Add(0, MuxStreamVideo, "/v/a.264");
    Add(1, MuxStreamAudio, "/v/a.ac3");
    Add(2, MuxStreamAudio, "/v/b.m4a");
    Add(3, MuxStreamAudio, "/v/c.ogg");
    // The buffer length is in milliseconds: 2000 * 1000 / 8000 = 250. The .ogg stream gets no line
    // at all, and only the .m4a needs a track number.
    EXPECT_EQ("MUXOPT --no-pcr-on-video-pid --new-audio-pes --cbr --bitrate=8000 --vbv-len=250\n"
              "V_MPEG4/ISO/AVC, \"/v/a.264\", insertSEI, contSPS\n"
              "A_AC3, \"/v/a.ac3\"\n"
              "A_AAC, \"/v/b.m4a\", track=1\n",
              CTSMuxer::MetaText(&job));
    auto muxer = Make(MuxerTsMuxer);
    std::vector<std::string> argv = CommandLineToArgv(muxer->BuildCommand(&job, "/o/r.ts"));
    EXPECT_EQ("/o/r.ts", argv.back());
    EXPECT_TRUE(argv[1].ends_with(".meta")) << argv[1];
    SetPrefFromText("muxer.tsmuxer.output", "1");
    SetPrefString("overall.task.destdir", "/discs/");
    argv = CommandLineToArgv(muxer->BuildCommand(&job, "/o/r.ts"));
    EXPECT_NE("/o/r.ts", argv.back());
    EXPECT_EQ(0u, argv.back().find("/discs")) << argv.back();
}

TEST_F(MuxerTest, TsRunWritesTheMetaFileAndRemovesIt) {
    std::string copy = dir.file("seen.meta");
    // The script copies its first argument, since Run deletes the meta file before the test could
    // read it.
    SetPrefString("muxer.tsmuxer.path", FakeTool(dir, "tsmuxer(fake)", "cp \"$1\" '" + copy + "'").c_str());
    Add(0, MuxStreamVideo, "/v/a.264");
    auto muxer = Make(MuxerTsMuxer);
    EXPECT_TRUE(muxer->Run(&job, dir.file("r.ts")));
    EXPECT_EQ(CTSMuxer::MetaText(&job), ReadFile(copy));
    EXPECT_FALSE(FileExist(CTSMuxer::MetaPath(&job).c_str()));
}

}  // namespace
