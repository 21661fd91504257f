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

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

// "codec:type:width:height" of each video stream and "codec:type:rate:channels" of each audio one.
std::string ProbeStreams(const std::string& path) {
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                  "stream=codec_type,codec_name,width,height,sample_rate,channels", "-of",
                                  "compact=p=0:nk=1:s=\\:", path});
    return r.output;
}

struct EncodeCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    int width, height;
    const char* extension;
    std::vector<std::string> streams;  // lines ProbeStreams must hold
    bool amv = false;  // AMV keeps no duration and closes with a frame of the sound's tail
    const char* commandHas = " -f yuv4mpegpipe -i ";  // in the encoder's command line
};

class FFmpegEncoderTools : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        // No multiplexer: FFmpeg writes the finished file with picture and sound.
        Set("overall.container.external", "Disabled");
        Set("overall.video.autoEncoder", "true");
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    HostRecorder host;
};

TEST_F(FFmpegEncoderTools, RealEncodesOfEachFormat) {
    for (const char* tool : {"ffmpeg", "ffprobe", "mencoder", "theora_encoder_example"})
        ASSERT_TRUE(ToolAvailable(tool)) << "needs " << tool;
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
        {"two-pass MPEG-4 in NUT without sound",
         {{"overall.video.format", "MPEG4"}, {"overall.video.mode", "Two-pass"}, {"overall.container.format", "NUT"},
          {"overall.audio.enabled", "0"}},
         160, 120, "nut", {"mpeg4:video:160:120"}},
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
    };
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
        if (c.width != 176) {
            Set("videofilter.scale.enabled", "1");
            Set("videofilter.scale.width", std::to_string(c.width).c_str());
            Set("videofilter.scale.height", std::to_string(c.height).c_str());
        }
        ResetTaskTable(TheEngineState());
        host.Clear();
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        if (TranscodeTask(task) != kEncoding) {
            ADD_FAILURE() << "error " << static_cast<int>(task->error);
            for (const std::string& line : host.Texts(HostEvent::LogLine)) std::cerr << line << "\n";
            for (const std::string& line : host.Texts(HostEvent::CommandLine)) std::cerr << line << "\n";
        }
        const std::string output = task->destFile.str();
        EXPECT_EQ(out + "clip." + c.extension, output);
        bool ranEncoder = false;
        for (const std::string& line : host.Texts(HostEvent::CommandLine))
            ranEncoder = ranEncoder || line.find(c.commandHas) != std::string::npos;
        EXPECT_TRUE(ranEncoder);
        const std::string streams = ProbeStreams(output);
        for (const std::string& line : c.streams) EXPECT_NE(std::string::npos, streams.find(line)) << line << "\n" << streams;
        if (!c.amv) {
            EXPECT_NEAR(1.0, ProbeClip(output).seconds, 0.2);
        }
        EXPECT_EQ(c.amv ? 26 : 25, ProbeFrameCount(output));
        RemoveFile(output.c_str(), 0);
        for (const auto& entry : c.settings) ThePrefs().Revert(entry.first);
        for (const char* key : {"videofilter.scale.enabled", "videofilter.scale.width", "videofilter.scale.height"})
            ThePrefs().Revert(key);
    }
}

}  // namespace
