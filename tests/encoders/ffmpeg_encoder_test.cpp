// The command lines FFmpeg gets as a video encoder, the names it is given for
// our formats, and the bitrate read from its status lines.
#include "encoders/console_figures.h"
#include "encoders/ffmpeg_encoder.h"
#include "encoders/ffmpeg_names.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace video_command_cases;

namespace {

// Each row holds a name, the settings laid over the defaults, the pass number and the number of
// passes, then the pieces of text wanted in the command line and the pieces that must be absent. A
// few rows add a frame format number or the field order at the end. In the rows named as refused
// or without an encoder both lists are empty, as there is no command line to search.
TEST(FFmpegCommandLine, Table) {
    // Some expected figures come from arithmetic. A bitrate of 800 gives a buffer of half a
    // second: 800 * 1000 / 2 = 400000, while a maxrate of 900 becomes 900000. Quality runs against
    // FFmpeg's scale, so 100 turns into -q:v 0 and 0 into -q:v 31, but libx264 gets -qp instead.
    // Cropping 8 from the left and 8 from the right leaves a width of 48, written as width,
    // height, left, top.
    CheckCases<CFFmpeg>({
        {"frames on a pipe, inputs before every output option",
         {{"videoenc.ffmpeg.path", "/opt/my \"ff\"/ffmpeg"}, {"overall.video.format", "MPEG4"}},
         1, 1,
         {"\"/opt/my \\\"ff\\\"/ffmpeg\" -nostdin -hide_banner -f yuv4mpegpipe -i pipe:-1 -me_method epzs",
          " -bf 0", " -b:v $(VideoBitrate*1K)", " -r 25", " -aspect 4:3", " -an", " -threads 6",
          " -vcodec mpeg4 -y \"$(DestFile)\""},
         {" -s ", "-cqp", "-qns", "-nr ", "-deinterlace", "-map"}},
        {"first of two passes",
         {{"overall.video.mode", "3"}, {"overall.video.format", "MPEG4"}}, 1, 2,
         {" -pass 1 -passlogfile \"$(PassLogFile)\"", " -an", " -y /dev/null"}, {"$(DestFile)"}},
        {"second of two passes", {{"overall.video.mode", "3"}, {"overall.video.format", "MPEG4"}}, 2, 2,
         {" -pass 2 -passlogfile \"$(PassLogFile)\"", " -y \"$(DestFile)\""}, {"/dev/null"}},
        {"three passes are refused", {{"overall.video.mode", "4"}}, 1, 3, {}, {}},
        {"copied video has no video options", {{"overall.video.copy", "true"}}, 1, 1, {" -vcodec copy"},
         {"-me_method", "-b:v", "-aspect", " -r "}},
        {"quality 100 for MPEG-4", {{"overall.video.mode", "1"}, {"overall.video.quality", "100"},
                                    {"overall.video.format", "MPEG4"}}, 1, 1, {" -q:v 0"}, {"-b:v"}},
        {"quality 100 for H.264", {{"overall.video.mode", "1"}, {"overall.video.quality", "100"}}, 1, 1,
         {" -qp 0", " -vcodec libx264"}, {"-q:v"}},
        {"quality 0", {{"overall.video.mode", "1"}, {"overall.video.quality", "0"},
                       {"overall.video.format", "MPEG4"}}, 1, 1, {" -q:v 31"}, {}},
        {"two preset files, a name and a full path",
         {{"videoenc.ffmpeg.preset", "fast;/etc/my presets/x.ffpreset"}, {"videoenc.ffmpeg.presetDir", "/p"}}, 1, 1,
         {" -fpre \"/p/fast.ffpreset\" -fpre \"/etc/my presets/x.ffpreset\""}, {"libx264-default"}},
        {"H.264 presets by profile and level",
         {{"videoenc.x264.profile", "1"}, {"videoenc.x264.level", "31"}, {"videoenc.ffmpeg.presetDir", "/p/"}}, 1, 1,
         {" -level 31 -fpre \"/p/libx264-default.ffpreset\" -fpre \"/p/libx264-baseline.ffpreset\""}, {}},
        {"constant bitrate", {{"overall.video.mode", "2"}, {"overall.video.bitrate", "800"},
                              {"overall.video.format", "MPEG4"}}, 1, 1,
         {" -bufsize 400000 -minrate $(VideoBitrate*1K) -maxrate $(VideoBitrate*1K)"}, {}},
        {"maxrate halves the bitrate into the buffer",
         {{"overall.video.maxrate", "900"}, {"overall.video.bitrate", "800"}, {"overall.video.format", "MPEG4"}}, 1, 1,
         {" -maxrate 900000", " -bufsize 400000"}, {}},
        {"noise reduction, partitioning and AIC",
         {{"videoenc.ffmpeg.nr", "200"}, {"videoenc.ffmpeg.part", "true"}, {"videoenc.ffmpeg.aic", "true"},
          {"overall.video.format", "H.263"}}, 1, 1,
         {" -noise_reduction 200", " -data_partitioning 1", " -flags +aic", " -vcodec h263"}, {"-nr ", " -part"}},
        {"interlaced, top field first", {{"overall.video.format", "MPEG4"}}, 1, 1,
         {" -flags +ilme+ildct", " -top 1"}, {}, 0, 't'},
        {"libx264 gets a search of its own", {}, 1, 1, {" -me_method dia"}, {"epzs"}},
        {"Xvid gets its tag", {{"overall.video.format", "Xvid"}}, 1, 1, {" -vtag XVID", " -vcodec libxvid"}, {}},
        {"a chosen fourcc", {{"overall.video.fourcc", "DX50"}}, 1, 1, {" -vtag \"DX50\""}, {"XVID"}},
        {"Dirac is vc2 now", {{"overall.video.format", "Dirac"}}, 1, 1, {" -vcodec vc2"}, {" -threads"}},
        {"lossless JPEG is experimental", {{"overall.video.format", "Lossless JPEG"}}, 1, 1,
         {" -vcodec ljpeg -strict -1"}, {}},
        {"VC-1 has no encoder here", {{"overall.video.format", "WMV 9"}}, 1, 1, {}, {}},
        {"RGB is refused", {}, 1, 1, {}, {}, 5},
        {"4:2:2 is taken", {}, 1, 1, {" -vcodec libx264"}, {}, 2},
        {"deinterlace, crop and scale as one chain",
         {{"videofilter.deint.mode", "1"}, {"videofilter.crop.mode", "4"}, {"videofilter.crop.left", "8"},
          {"videofilter.crop.right", "8"}, {"videofilter.scale.enabled", "1"}, {"videofilter.scale.width", "32"},
          {"videofilter.scale.height", "24"}}, 1, 1,
         {" -vf yadif,crop=48:48:8:0,scale=32:24"}, {"-crop", "-deinterlace"}},
        {"a chosen format and extra options",
         {{"videoenc.ffmpeg.format", "nut"}, {"videoenc.ffmpeg.options", "-g 12"}, {"videoenc.ffmpeg.threads", "3"}},
         1, 1, {" -threads 3 -g 12 -vcodec libx264 -f nut"}, {}},
    });
}

// With takesVideo off no frames come through a pipe, so the source file is the sole input and has
// the index 0 in each -map. The placeholders are expected as they stand, because GetCommandLine
// leaves $(SourceFile) unfilled.
TEST(FFmpegCommandLine, SourceReadByFFmpegWithStartDurationAndTwoTracks) {
    LoadDefaults();
    // The settings go in after LoadDefaults, which would otherwise overwrite them.
    Apply({{"overall.video.format", "MPEG4"}, {"overall.audio.format", "MP3"}});
    Scene scene;
    // Job times are in milliseconds and FFmpeg's in seconds: 1500 must come out as -ss 1.5 and
    // 2000 as -t 2, without trailing zeros.
    scene.job.startTime = 1500;
    scene.job.duration = 2000;
    scene.job.audioTracks = 2;
    CFFmpeg encoder;
    scene.Attach(encoder);
    encoder.takesVideo = false;
    // Prepare has to succeed before the command line is worth reading, hence an assertion that
    // ends the test.
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string cmd = encoder.GetCommandLine();
    EXPECT_NE(std::string::npos, cmd.find(" -i \"$(SourceFile)\" -ss 1.5 -t 2")) << cmd;
    EXPECT_NE(std::string::npos, cmd.find(" -b:a:0 128000 -c:a:0 libmp3lame")) << cmd;
    // The codec options of the second track follow the maps, and their index counts output tracks:
    // 0:a:1 is the second sound track of the input, a:1 the second of the finished file.
    EXPECT_NE(std::string::npos, cmd.find(" -map 0:v:0 -map 0:a:0 -map 0:a:1 -b:a:1 128000 -c:a:1 libmp3lame")) << cmd;
}

// The frames arrive on a pipe as input 0, and the source is opened as input 1 only for its sound.
// The maps therefore take the picture from 0 and the tracks from 1, one map for each track, since
// FFmpeg left to itself would pick a single sound stream.
TEST(FFmpegCommandLine, CopiedAudioKeepsEveryTrackOfTheSource) {
    struct Case {
        const char* name;
        int tracks;
        bool reverse;
        const char* maps;
    } cases[] = {
        {"three tracks", 3, false, " -map 0:v:0 -map 1:a:0 -map 1:a:1 -map 1:a:2"},
        {"two swapped", 2, true, " -map 0:v:0 -map 1:a:1 -map 1:a:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDefaults();
        // Reversing changes the order of the maps alone: with two tracks 1:a:1 is named before
        // 1:a:0, and the output tracks follow the order of the maps.
        Apply({{"overall.audio.copy", "true"}, {"overall.audio.reverseTracks", c.reverse ? "true" : "false"}});
        Scene scene;
        scene.job.audioTracks = c.tracks;
        CFFmpeg encoder;
        scene.Attach(encoder);
        ASSERT_TRUE(encoder.Prepare(&scene.job));
        const std::string cmd = encoder.GetCommandLine();
        const size_t output = cmd.find(" -c:a copy");
        ASSERT_NE(std::string::npos, output) << cmd;
        // The source is an input, so it comes before the first output option.
        EXPECT_LT(cmd.find("-i pipe:-1 -i \"$(SourceFile)\""), cmd.find(" -me_method")) << cmd;
        EXPECT_NE(std::string::npos, cmd.find(c.maps)) << cmd;
    }
}

// Here both streams come through pipes, the sound first, so the sound is input 0 and the picture
// input 1. The maps at the end must agree with that order, or FFmpeg would look for pictures in
// the PCM stream.
TEST(FFmpegCommandLine, AudioFromItsPipe) {
    LoadDefaults();
    // The source has 44100 Hz and two channels. The resampling rate shows up only among the output
    // options, and the channel setting of 4 ends as two output channels.
    Apply({{"overall.audio.format", "AC-3"}, {"audiofilter.resample.samplerate", "48000"},
           {"overall.audio.channels", "4"}});
    Scene scene;
    scene.job.audioTracks = 1;
    scene.job.audioFormat.sampleRate = 44100;
    scene.job.audioFormat.channels = 2;
    CFFmpeg encoder;
    scene.Attach(encoder);
    encoder.takesAudio = true;
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string cmd = encoder.GetCommandLine();
    // Raw s16le data has no header, so its rate and channel count must stand before its own -i.
    // After the inputs the same options would describe the output instead.
    EXPECT_NE(std::string::npos,
              cmd.find(" -f s16le -ar 44100 -ac 2 -i pipe:-1 -f yuv4mpegpipe -i pipe:-1 -me_method")) << cmd;
    EXPECT_NE(std::string::npos, cmd.find(" -b:a:0 128000 -c:a:0 ac3 -ar:a:0 48000 -ac:a:0 2")) << cmd;
    EXPECT_NE(std::string::npos, cmd.find(" -map 1:v:0 -map 0:a:0")) << cmd;
}

// Labels must match in full: "MP3" has a codec, while "MP3 " with a trailing blank yields null, as
// does a null label. A container number without an FFmpeg name, such as 0, yields null too, so
// callers have to check the result before using it.
TEST(FFmpegNames, AudioCodecsAndContainers) {
    LoadDefaults();
    const std::pair<const char*, const char*> audio[] = {
        {"LC-AAC", "aac"}, {"Vorbis", "libvorbis"}, {"WMA 8", "wmav2"}, {"Sonic LS", "sonicls"}, {"MP3", "libmp3lame"}};
    for (const auto& [label, codec] : audio) EXPECT_STREQ(codec, GetFFmpegAudioCodec(label)) << label;
    EXPECT_EQ(nullptr, GetFFmpegAudioCodec("MP3 "));
    EXPECT_EQ(nullptr, GetFFmpegAudioCodec(nullptr));
    EXPECT_STREQ("asf", GetFFmpegFormatName(12));
    EXPECT_STREQ("matroska", GetFFmpegFormatName(5));
    EXPECT_EQ(nullptr, GetFFmpegFormatName(0));
    // FFmpeg refuses its experimental encoders unless -strict -2 is given, and sonic is one of
    // them.
    EXPECT_STREQ(" -strict -2", FFmpegStrictOption("sonic"));
}

// FFmpeg ends a status line with a carriage return to overwrite it on the console, and the output
// arrives in chunks cut anywhere. Only text before the last carriage return counts: in "the last
// of two" the third line breaks off at "30", so the figure is the 200 of the second. The fraction
// is dropped, 512.3 giving 512.
TEST(FFmpegStatus, BitrateFromTheLastCompleteLine) {
    struct Case {
        const char* name;
        std::string text;
        int expected;  // 0: left alone
    } cases[] = {
        {"one line", "frame=   10 fps=0.0 q=2.0 size=      48kB time=00:00:01.00 bitrate= 512.3kbits/s speed=2x\r",
         512},
        {"the last of two",
         "frame=1 bitrate= 100.0kbits/s\rframe=2 bitrate= 200.0kbits/s\rframe=3 bitrate= 30", 200},
        {"not available", "frame=    0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x\r", 0},
        {"nothing after the label", "frame=1 bitrate=\r", 0},
        {"blanks only", "frame=1 bitrate=    \r", 0},
        {"no carriage return", "frame=1 bitrate= 512.3kbits/s", 0},
        {"carriage return first", "\rbitrate=77kbits/s", 0},
        {"a lone carriage return at the start of a complete line", "\rbitrate=77kbits/s\r", 77},
        {"zero is no figure", "bitrate=   0.0kbits/s\r", 0},
    };
    // Each row starts with a fresh progress record, so an expected 0 shows that the parser did not
    // touch the bitrate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoProgress progress;
        CFFmpeg encoder;
        // The text goes in as a pointer and a length, so the parser must go by the length and not
        // look for a terminator.
        encoder.ParseOutput(c.text.data(), static_cast<int>(c.text.size()), &progress);
        EXPECT_EQ(c.expected, progress.videoBitrate);
    }
    // A chunk that ends inside the label or number is never read beyond its length.
    const std::string chunk = "x\rbitrate= 51";
    // A starting value that no bitrate can have shows whether a failed read wrote to it.
    int value = -1;
    // Four characters cover "x", the carriage return and "bi". The rest of the label and the
    // figure 51 do lie behind them in memory, so a search that ran past the length would find them
    // and this check would fail.
    EXPECT_FALSE(ReadStatusFigure(chunk.data(), 4, "bitrate=", &value));
    EXPECT_EQ(-1, value);
}

}  // namespace
