// The Windows Media encoder program as the video encoder of whole tasks. The
// program exists only on Windows: a shell script stands in for it ("StandIn"
// in the names). It takes the program's command line, reads the bare frames
// and samples from the descriptors named after "-vi" and "-ai", and has ffmpeg
// write an ASF file from them, so ffprobe can check what arrived.
#include "core/host/host_event.h"
#include "core/job/task_control.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Reads the program's options (each takes one value); $after runs once the input has ended.
std::string StandInScript(const std::string& folder, const std::string& after) {
    return "#!/bin/sh\n"
           "echo $$ > '" + folder + "/pid'\n"
           "while [ $# -gt 1 ]; do\n"
           "  case \"$1\" in\n"
           "    -o) out=$2;; -vi) vi=$2;; -ai) ai=$2;; -width) w=$2;; -height) h=$2;;\n"
           "    -fpsnum) num=$2;; -fpsden) den=$2;; -srate) rate=$2;; -channels) ch=$2;;\n"
           "  esac\n"
           "  shift 2\n"
           "done\n"
           "set -- -f rawvideo -pix_fmt yuv420p -s ${w}x$h -r $num/$den -i /dev/fd/$vi\n"
           "[ -n \"$ai\" ] && set -- \"$@\" -f s16le -ar $rate -ac $ch -i /dev/fd/$ai\n"
           "ffmpeg -nostdin -v error \"$@\" -c:v wmv2 -c:a wmav2 -f asf -y \"$out.part\" || exit 1\n" +
           after + "\n";
}

class WmEncoderStandInTools : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        Set("overall.container.external", "Disabled");
        Set("overall.video.autoEncoder", "true");
        Set("overall.video.format", "WMV 9");
        Set("overall.container.format", "ASF");
        Set("overall.audio.format", "WMA 9");
        source = Clip("clip", [] {
            ClipSpec spec;
            spec.audio = true;
            spec.width = 176;
            spec.height = 144;
            spec.seconds = 1.0;
            return spec;
        }());
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    void UseStandIn(const std::string& after) {
        const std::string path = dir.file("wmenc");
        WriteFile(path, StandInScript(dir.path(), after));
        chmod(path.c_str(), 0755);
        Set("videoenc.wm.path", path.c_str());
    }
    std::string ProgramCommand() {
        for (const std::string& line : host.Texts(HostEvent::CommandLine))
            if (line.find(" -m 2 -o ") != std::string::npos) return line;
        return std::string();
    }

    HostRecorder host;
    std::string source;
};

TEST_F(WmEncoderStandInTools, PictureAndSoundArriveAndASlowFinishIsAwaited) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("ffprobe");
    VELQ_REQUIRE_TOOL("mencoder");
    // Its file appears only well after its input has ended: a kill after a second would lose it.
    UseStandIn("sleep 1.5; mv \"$out.part\" \"$out\"");
    Task* task = Queue(source);
    ASSERT_NE(nullptr, task);
    if (TranscodeTask(task) != static_cast<int>(TaskState::Encoding)) {
        ADD_FAILURE() << "error " << static_cast<int>(task->error);
        for (const std::string& line : host.Texts(HostEvent::LogLine)) std::cerr << line << "\n";
    }
    const std::string command = ProgramCommand();
    EXPECT_NE(std::string::npos, command.find(" -vcodec \"Windows Media Video 9\" -vb 300 ")) << command;
    EXPECT_NE(std::string::npos, command.find(" -width 176 -height 144")) << command;
    EXPECT_NE(std::string::npos, command.find(" -srate 44100 -channels 2")) << command;
    const std::string output = out + "clip.wmv";
    EXPECT_EQ(output, task->destFile.str());
    const ProgramResult streams = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                              "stream=codec_name,width,height,sample_rate,channels", "-of",
                                              "compact=p=0:nk=1", output});
    EXPECT_NE(std::string::npos, streams.output.find("wmv2|176|144")) << streams.output;
    EXPECT_NE(std::string::npos, streams.output.find("wmav2|44100|2")) << streams.output;
    EXPECT_EQ(25, ProbeFrameCount(output));
}

TEST_F(WmEncoderStandInTools, AStopEndsTheWaitForAProgramThatNeverFinishes) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("mencoder");
    // Takes everything, then neither ends nor heeds SIGTERM.
    UseStandIn("touch '" + dir.path() + "/drained'; trap '' TERM; exec sleep 300");
    Task* task = Queue(source);
    ASSERT_NE(nullptr, task);
    std::future<int> run = std::async(std::launch::async, [task] { return TranscodeTask(task); });
    const auto drained = [this] {
        struct stat st;
        return stat((dir.path() + "/drained").c_str(), &st) == 0;
    };
    for (int waited = 0; !drained() && waited < 30000; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(drained());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the wait for its flush
    StopTask(task);
    ASSERT_EQ(std::future_status::ready, run.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(static_cast<int>(TaskState::Stopping), run.get());
    const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(dir.path() + "/pid")));
    EXPECT_TRUE(ProcessGone(pid));
}

}  // namespace
