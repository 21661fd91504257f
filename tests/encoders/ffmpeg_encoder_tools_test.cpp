// FFmpeg (also as the AMV program) and the Theora program as the video encoders of whole tasks on lavfi clips: the frames go to
// it as YUV4MPEG2, the audio as PCM on its own pipe (or FFmpeg reads the
// source itself), and ffprobe checks the streams of the finished file.
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both tests take any other result of TranscodeTask as a failed run; the cast allows a plain
// comparison with it.
constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

// "codec:type:width:height" of each video stream and "codec:type:rate:channels" of each audio one.
std::string ProbeStreams(const std::string& path) {
    // The compact writer is told to leave out section names (p=0) and keys (nk=1) and to part the
    // values with colons; the colon is escaped because it also separates the writer's own options.
    // ffprobe prints fields in its own order, so the codec name leads although the type is asked
    // for first. Fields a stream lacks are left out, which gives four values for picture and sound
    // alike. The -strict -2 admits experimental decoders.
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-strict", "-2", "-show_entries",
                                  "stream=codec_type,codec_name,width,height,sample_rate,channels", "-of",
                                  "compact=p=0:nk=1:s=\\:", path});
    return r.output;
}

// One row of the format table: the settings to lay over those of the fixture, and what the
// finished file must then look like. The last two members have defaults, so a row that sends its
// frames through the pipe and keeps a normal duration can stop after its streams.
struct EncodeCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    // The size the finished picture must have. A width of 176 means the clip's own 176x144, for
    // which the scaler stays off; other widths switch it on.
    int width, height;
    // Depends on the container, and at times on its contents: the ASF rows with WMV expect "wmv".
    const char* extension;
    std::vector<std::string> streams;  // lines ProbeStreams must hold
    bool amv = false;  // AMV keeps no duration and closes with a frame of the sound's tail
    const char* commandHas = " -f yuv4mpegpipe -i ";  // in the encoder's command line
};

// Runs whole tasks with the host's events recorded, so that a test can look at the command lines
// that were started as well as at the file that came out.
class FFmpegEncoderTools : public TaskRunTest {
protected:
    void SetUp() override {
        // The base class goes first, so that the recorder and the two settings below are put on
        // top of what it prepares.
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        // No multiplexer: FFmpeg writes the finished file with picture and sound.
        Set("overall.container.external", "Disabled");
        // The encoder is picked by format unless a row turns this off and names FFmpeg itself.
        Set("overall.video.autoEncoder", "true");
    }
    void TearDown() override {
        // The callback is taken out before the base class cleans up, so no event from the clean-up
        // reaches the recorder.
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // Collects the events of a run; the tests read its log lines when a task fails and its command
    // lines to see which program ran with which options.
    HostRecorder host;
};

// Every row runs the same one-second clip through a complete task and then checks the file name,
// the command line, the streams, the duration and the number of pictures. The preferences are
// shared between the rows, so each turn of the loop ends by undoing what it set.
TEST_F(FFmpegEncoderTools, RealEncodesOfEachFormat) {
    // A missing program fails the test at once with its name, instead of showing up later as a
    // puzzling error of some row.
    for (const char* tool : {"ffmpeg", "ffprobe", "mencoder", "theora_encoder_example"})
        ASSERT_TRUE(ToolAvailable(tool)) << "needs " << tool;
    // Several sizes are dictated by the format. H.263 knows only a few fixed picture sizes,
    // 176x144 among them, H.261 only 176x144 and 352x288, and DV at 25 pictures a second is
    // 720x576 with sound at 48 kHz. The row with copied video keeps 176x144 because a copied
    // stream cannot be scaled. AMV gets 22050 Hz mono ADPCM even though its row asks for MP3.
    const EncodeCase cases[] = {
        {"MPEG-4 and MP3 in MP4",
         {{"overall.video.format", "MPEG4"}, {"overall.container.format", "MP4"}, {"overall.audio.format", "MP3"}},
         160, 120, "mp4", {"mpeg4:video:160:120", "mp3:audio:44100:2"}},
        {"WMV 8 and WMA 8 in ASF",
         {{"overall.video.format", "WMV 8"}, {"overall.container.format", "ASF"}, {"overall.audio.format", "WMA 8"}},
         160, 120, "wmv", {"wmv2:video:160:120", "wmav2:audio:44100:2"}},
        {"MPEG-2 and MP2 in a transport stream",
         {{"overall.video.format", "MPEG2"}, {"overall.container.format", "MPEG TS"}, {"overall.audio.format", "MP2"}},
         160, 120, "ts", {"mpeg2video:video:160:120", "mp2:audio:44100:2"}},
        {"Flash Video", {{"overall.video.format", "Flash Video"}, {"overall.container.format", "FLV"}}, 160, 120,
         "flv", {"flv1:video:160:120", "mp3:audio:44100:2"}},
        {"AC-3 in Matroska, mono at 48 kHz",
         {{"overall.video.format", "MPEG4"}, {"overall.container.format", "MKV"}, {"overall.audio.format", "AC-3"},
          {"audiofilter.resample.samplerate", "48000"}, {"overall.audio.channels", "1"}},
         160, 120, "mkv", {"mpeg4:video:160:120", "ac3:audio:48000:1"}},
        {"two-pass MPEG-4 with MP3 in NUT",
         {{"overall.video.format", "MPEG4"}, {"overall.video.mode", "Two-pass"}, {"overall.container.format", "NUT"}},
         160, 120, "nut", {"mpeg4:video:160:120", "mp3:audio:44100:2"}},
        {"AMV with its own sound",
         {{"overall.video.format", "AMV"}, {"overall.container.format", "Default"}, {"overall.audio.format", "MP3"}},
         160, 120, "amv", {"amv:video:160:120", "adpcm_ima_amv:audio:22050:1"}, true},
        {"Theora and Vorbis in Ogg by the Theora program",
         {{"overall.video.format", "Theora"}, {"overall.container.format", "OGG"}, {"overall.audio.format", "Vorbis"}},
         160, 120, "ogg", {"theora:video:160:120", "vorbis:audio:44100:2"}, false, "theora_encoder_example"},
        {"video stream copied by FFmpeg reading the source, new MP3 sound",
         {{"overall.video.copy", "true"}, {"overall.demux.enabled", "false"}, {"overall.container.format", "MKV"},
          {"overall.audio.format", "MP3"}},
         176, 144, "mkv", {"h264:video:176:144", "mp3:audio:44100:2"}, false, " -vcodec copy"},
        {"H.264 by FFmpeg, baseline from our preset files",
         {{"overall.video.autoEncoder", "false"}, {"overall.video.encoder", "FFmpeg"}, {"videoenc.x264.profile", "1"},
          {"videoenc.ffmpeg.presetDir", VELQ_SOURCE_DIR "/data/presets"}, {"overall.container.format", "MP4"},
          {"overall.audio.format", "MP3"}},
         160, 120, "mp4", {"h264:video:160:120", "mp3:audio:44100:2"}, false, "libx264-baseline.ffpreset"},
        {"H.263 at 176x144 in 3GP without sound",
         {{"overall.video.format", "H.263"}, {"overall.container.format", "3GP"}, {"overall.audio.enabled", "0"}},
         176, 144, "3gp", {"h263:video:176:144"}},
        {"WMV 7 and WMA 7 in ASF",
         {{"overall.video.format", "WMV 7"}, {"overall.container.format", "ASF"}, {"overall.audio.format", "WMA 7"}},
         160, 120, "wmv", {"wmv1:video:160:120", "wmav1:audio:44100:2"}},
        {"MPEG-1 and MP2 for a VCD",
         {{"overall.video.format", "MPEG1"}, {"overall.container.format", "MPEG1"}, {"overall.audio.format", "MP2"}},
         160, 120, "mpg", {"mpeg1video:video:160:120", "mp2:audio:44100:2"}},
        {"MPEG-2 and AC-3 in a program stream",
         {{"overall.video.format", "MPEG2"}, {"overall.container.format", "MPEG2"}, {"overall.audio.format", "AC-3"}},
         160, 120, "mpg", {"mpeg2video:video:160:120", "ac3:audio:44100:2"}},
        {"Dirac and FLAC in NUT",
         {{"overall.video.format", "Dirac"}, {"overall.container.format", "NUT"}, {"overall.audio.format", "FLAC"}},
         160, 120, "nut", {"dirac:video:160:120", "flac:audio:44100:2"}},
        {"RealVideo and AC-3 in RealMedia",
         {{"overall.video.format", "RealVideo"}, {"overall.container.format", "RealMedia"},
          {"overall.audio.format", "AC-3"}},
         160, 120, "rm", {"rv20:video:160:120", "ac3:audio:44100:2"}},
        {"H.263 and AAC in 3GP2",
         {{"overall.video.format", "H.263"}, {"overall.container.format", "3GP2"}, {"overall.audio.format", "LC-AAC"}},
         176, 144, "3g2", {"h263:video:176:144", "aac:audio:44100:2"}},
        {"H.263+ and Vorbis in Matroska",
         {{"overall.video.format", "H.263+"}, {"overall.container.format", "MKV"}, {"overall.audio.format", "Vorbis"}},
         // Both H.263 flavours read back as "h263".
         176, 144, "mkv", {"h263:video:176:144", "vorbis:audio:44100:2"}, false, " -vcodec h263p"},
        {"H.264 and AAC in F4V",
         {{"overall.video.format", "H.264"}, {"overall.container.format", "F4V"}, {"overall.audio.format", "LC-AAC"},
          {"videoenc.ffmpeg.presetDir", VELQ_SOURCE_DIR "/data/presets"}},
         160, 120, "f4v", {"h264:video:160:120", "aac:audio:44100:2"}, false, " -f f4v "},
        {"H.261 at 352x288 and ADPCM in AVI, FFmpeg chosen",
         {{"overall.video.autoEncoder", "false"}, {"overall.video.encoder", "FFmpeg"}, {"overall.video.format", "H.261"},
          {"overall.container.format", "AVI"}, {"overall.audio.format", "ADPCM"}},
         352, 288, "avi", {"h261:video:352:288", "adpcm_ima_wav:audio:44100:2"}},
        {"MS-MPEG4 V2 and PCM in AVI, FFmpeg chosen",
         {{"overall.video.autoEncoder", "false"}, {"overall.video.encoder", "FFmpeg"},
          {"overall.video.format", "MS-MPEG4-V2"}, {"overall.container.format", "AVI"}, {"overall.audio.format", "PCM"}},
         160, 120, "avi", {"msmpeg4v2:video:160:120", "pcm_s16le:audio:44100:2"}},
        {"Xvid by FFmpeg in AVI",
         {{"overall.video.autoEncoder", "false"}, {"overall.video.encoder", "FFmpeg"}, {"overall.video.format", "Xvid"},
          {"overall.container.format", "AVI"}, {"overall.audio.format", "MP3"}},
         160, 120, "avi", {"mpeg4:video:160:120", "mp3:audio:44100:2"}, false, " -vtag XVID"},
        {"DV at 720x576 with PCM at 48 kHz",
         {{"overall.video.format", "DV Video"}, {"overall.container.format", "DV"}, {"overall.audio.format", "PCM"},
          {"audiofilter.resample.samplerate", "48000"}},
         720, 576, "dv", {"dvvideo:video:720:576", "pcm_s16le:audio:48000:2"}},
        {"Motion JPEG and ALAC in MOV",
         {{"overall.video.format", "Motion JPEG"}, {"overall.container.format", "MOV"}, {"overall.audio.format", "ALAC"}},
         160, 120, "mov", {"mjpeg:video:160:120", "alac:audio:44100:2"}},
        {"Lossless JPEG and FLAC in Matroska",
         {{"overall.video.format", "Lossless JPEG"}, {"overall.container.format", "MKV"},
          {"overall.audio.format", "FLAC"}},
         // Read back, a lossless JPEG stream is one of the MJPEG family.
         160, 120, "mkv", {"mjpeg:video:160:120", "flac:audio:44100:2"}, false, " -vcodec ljpeg -strict -1"},
        {"Huffyuv and PCM in AVI, FFmpeg chosen",
         {{"overall.video.autoEncoder", "false"}, {"overall.video.encoder", "FFmpeg"}, {"overall.video.format", "Huffyuv"},
          {"overall.container.format", "AVI"}, {"overall.audio.format", "PCM"}},
         160, 120, "avi", {"huffyuv:video:160:120", "pcm_s16le:audio:44100:2"}},
        {"Snow and Sonic in NUT",
         {{"overall.video.format", "Snow"}, {"overall.container.format", "NUT"}, {"overall.audio.format", "Sonic"}},
         160, 120, "nut", {"snow:video:160:120", "sonic:audio:44100:2"}},
        {"MPEG-4 and lossless Sonic in NUT",
         {{"overall.video.format", "MPEG4"}, {"overall.container.format", "NUT"}, {"overall.audio.format", "Sonic LS"}},
         // One decoder reads both Sonic flavours.
         160, 120, "nut", {"mpeg4:video:160:120", "sonic:audio:44100:2"}, false, " -c:a:0 sonicls -strict -2"},
        {"Theora and Vorbis in Ogg, FFmpeg chosen",
         {{"overall.video.autoEncoder", "false"}, {"overall.video.encoder", "FFmpeg"}, {"overall.video.format", "Theora"},
          {"overall.container.format", "OGG"}, {"overall.audio.format", "Vorbis"}},
         160, 120, "ogg", {"theora:video:160:120", "vorbis:audio:44100:2"}},
    };
    // The clip is made once for the whole table, its description filled in by a lambda that is
    // called on the spot. H.264 video lets the copying row be recognised: its output is still h264
    // at the clip's size.
    const std::string source = Clip("clip", [] {
        ClipSpec spec;
        spec.videoCodec = "libx264";
        spec.audio = true;
        spec.width = 176;
        spec.height = 144;
        spec.seconds = 1.0;
        return spec;
    }());
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : c.settings) Set(key, value);
        // Only the width is compared, so a row that gives 176 must also give the clip's height of
        // 144, or its stream check fails.
        if (c.width != 176) {
            Set("videofilter.scale.enabled", "1");
            Set("videofilter.scale.width", std::to_string(c.width).c_str());
            Set("videofilter.scale.height", std::to_string(c.height).c_str());
        }
        ResetTaskTable(TheEngineState());
        // Command lines left from the row before could otherwise satisfy this row's search for its
        // encoder.
        host.Clear();
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        // A failed task is reported without ending the test: the recorder's log goes to the error
        // stream, and the row still reaches its clean-up, so the following rows start from the
        // usual settings.
        if (TranscodeTask(task) != kEncoding) {
            ADD_FAILURE() << "error " << static_cast<int>(task->error);
            for (const std::string& line : host.Texts(HostEvent::LogLine)) std::cerr << line << "\n";
            }
        const std::string output = task->destFile.str();
        // The name is built from the source's base name and the container's extension, for
        // instance "clip.mp4" in the output directory of the fixture.
        EXPECT_EQ(out + "clip." + c.extension, output);
        // A task may start more than one program, as the two-pass row does, so it is enough that
        // one command line holds the expected text.
        bool ranEncoder = false;
        for (const std::string& line : host.Texts(HostEvent::CommandLine))
            ranEncoder = ranEncoder || line.find(c.commandHas) != std::string::npos;
        EXPECT_TRUE(ranEncoder);
        const std::string streams = ProbeStreams(output);
        // Each expected line is searched for on its own, so neither the order of the streams nor
        // an additional one matters here.
        for (const std::string& line : c.streams) EXPECT_NE(std::string::npos, streams.find(line)) << line << "\n" << streams;
        if (!c.amv) {
            // The tolerance is five pictures at 25 a second, which leaves room for the padding
            // that compressed sound adds at the end.
            EXPECT_NEAR(1.0, ProbeClip(output).seconds, 0.2);
        }
        // One second at 25 pictures a second. The count is exact, so a frame lost or doubled on
        // its way through the pipe would show even where the duration is still within its
        // tolerance.
        EXPECT_EQ(c.amv ? 26 : 25, ProbeFrameCount(output));
        // Many rows produce the same name, "clip.mkv" for example, and a file left behind would
        // stand in the way of the next one.
        RemoveFile(output.c_str(), 0);
        // Without this the settings would pile up: the 3GP row switches the sound off, and the WMV
        // 7 row right after it expects a WMA track.
        for (const auto& entry : c.settings) ThePrefs().Revert(entry.first);
        // Taken back even if this row did not scale, since a later row at 176 sets none of the
        // three keys and would inherit 160x120 from an earlier one.
        for (const char* key : {"videofilter.scale.enabled", "videofilter.scale.width", "videofilter.scale.height"})
            ThePrefs().Revert(key);
    }
}

// Runs from a clip with two sound tracks told apart by their formats (44.1 kHz
// stereo, then 22.05 kHz mono) and only key frames, so that a copied video
// stream can start at any picture.
struct SourceCase {
    // Shown in the trace of a failure, as the rows share one source and differ only in their
    // settings.
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<std::string> streams;  // the lines of ProbeStreams, in this order
    // Follows from the length of the picture at 25 a second: 50 for the whole two seconds, 20 for
    // a part of 0.8 s.
    int frames;
    // Length of the whole file, which the longest stream decides. Two seconds of sound starting
    // half a second late end at 2.5 s, although there are still 50 pictures.
    double seconds;
    // Text searched for in the command line that has a -vcodec option, not in those of other
    // programs.
    const char* commandHas;
};

// Covers what the format table cannot: which sound tracks are taken and in what order, a delay of
// the sound, and a start and duration inside the source. The flow is the same, but the streams are
// compared as a whole.
TEST_F(FFmpegEncoderTools, TwoSoundTracksAndAPartOfTheSource) {
    for (const char* tool : {"ffmpeg", "ffprobe", "mencoder"}) ASSERT_TRUE(ToolAvailable(tool)) << "needs " << tool;
    // The blank in the name makes the run depend on the path being quoted in the command lines.
    const std::string source = dir.file("two tracks.mkv");
    // The sine source is mono, and the stereo filter applies only to the first sound track, so
    // rate and channel count both tell the tracks apart. All three inputs are mapped explicitly,
    // because FFmpeg would otherwise keep just one of the sound tracks.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-f", "lavfi", "-i",
                             "sine=frequency=880:sample_rate=22050:duration=2", "-filter:a:0", "aformat=channel_layouts=stereo",
                             "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-g", "1", "-c:a", "libvorbis", "-y",
                             source})
                     .exitCode);
    // Delays and times are set in milliseconds and reach FFmpeg in seconds: 500 becomes -itsoffset
    // 0.5, and 400 and 800 become -ss 0.4 -t 0.8. A start at 0.4 s falls on picture 0.4 * 25 = 10,
    // which is a key frame like the others, so the copy can begin exactly there and holds 0.8 * 25
    // = 20 pictures.
    const SourceCase cases[] = {
        {"the video encoded, both tracks copied",
         {{"overall.video.format", "MPEG4"}, {"overall.audio.copy", "true"}, {"overall.audio.inputTracks", "2"}},
         {"mpeg4:video:176:144", "vorbis:audio:44100:2", "vorbis:audio:22050:1"}, 50, 2.0, " -c:a copy"},
        {"the copied tracks swapped",
         {{"overall.video.format", "MPEG4"}, {"overall.audio.copy", "true"}, {"overall.audio.inputTracks", "2"},
          {"overall.audio.reverseTracks", "true"}},
         {"mpeg4:video:176:144", "vorbis:audio:22050:1", "vorbis:audio:44100:2"}, 50, 2.0, " -c:a copy"},
        {"the video copied, the sound of the source half a second late",
         {{"overall.video.copy", "true"}, {"overall.demux.enabled", "false"}, {"overall.audio.delay1", "500"},
          {"overall.audio.format", "MP3"}},
         {"h264:video:176:144", "mp3:audio:44100:2"}, 50, 2.5, " -itsoffset 0.5 -i "},
        {"FFmpeg reading the source from 0.4 s for 0.8 s",
         {{"overall.video.copy", "true"}, {"overall.demux.enabled", "false"}, {"overall.decoding.startTime", "400"},
          {"overall.decoding.duration", "800"}, {"overall.audio.format", "MP3"}},
         {"h264:video:176:144", "mp3:audio:44100:2"}, 20, 0.8, " -ss 0.4 -t 0.8"},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : c.settings) Set(key, value);
        ResetTaskTable(TheEngineState());
        host.Clear();
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        if (TranscodeTask(task) != kEncoding) {
            // As in the format table, the failure is noted and the loop goes on, so that the
            // settings are still reverted below.
            ADD_FAILURE() << "error " << static_cast<int>(task->error);
            for (const std::string& line : host.Texts(HostEvent::LogLine)) std::cerr << line << "\n";
        }
        // Keeps the last command line with a -vcodec option. If there was none it stays empty, and
        // the search that follows fails.
        std::string command;
        for (const std::string& line : host.Texts(HostEvent::CommandLine))
            if (line.find(" -vcodec ") != std::string::npos) command = line;
        EXPECT_NE(std::string::npos, command.find(c.commandHas)) << command;
        const std::string output = task->destFile.str();
        // The expected lines are joined into one text, each with its line end, just as ffprobe
        // prints them. Comparing the whole makes a missing, additional or swapped track fail,
        // which the row with the swapped tracks depends on.
        std::string expected;
        for (const std::string& line : c.streams) expected += line + "\n";
        EXPECT_EQ(expected, ProbeStreams(output)) << command;
        EXPECT_EQ(c.frames, ProbeFrameCount(output));
        // The margin is well below the half second of the delay, so a delay that was ignored,
        // giving 2.0 instead of 2.5, cannot pass.
        EXPECT_NEAR(c.seconds, ProbeClip(output).seconds, 0.1);
        RemoveFile(output.c_str(), 0);
        // Needed between the rows: the second one copies and swaps the tracks, while the third
        // expects its sound newly encoded as MP3.
        for (const auto& entry : c.settings) ThePrefs().Revert(entry.first);
    }
}

}  // namespace
