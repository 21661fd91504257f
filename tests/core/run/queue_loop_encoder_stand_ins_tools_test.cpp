// Queue runs whose first task meets an encoder that misbehaves: small shell
// scripts stand in for x264 and LAME ("StandIn" in the names) on their first
// run and hand every later run to the real tool. Each misbehaviour ends its
// task in Error within a bound, the next task of the queue is done, and no
// stand-in is left running.
#include "core/run/queue_loop.h"
#include "core/job/task_control.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/queue_worker_tools_fixture.h"
#include "platform/pipe.h"
#include "tests/support/run_program.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

std::vector<pid_t> RecordedPids(const std::string& file) {
    std::vector<pid_t> pids;
    std::istringstream lines(ReadFile(file));
    for (long pid = 0; lines >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

// Whole seconds of a stream of that rate that fill the largest pipe twice over.
double SecondsFilling(int bytesPerSecond) { return 1.0 + 2 * LargestPipeSize() / bytesPerSecond; }

struct StandIn {
    const char* name;
    const char* pathKey;  // the encoder's ".path" preference
    const char* realTool;
    bool video;           // a video clip for x264, else a tone for LAME
    const char* body;     // the misbehaviour; it never falls through to the real tool
    TaskError error;
};

class EncoderStandInsTools : public QueueWorkerTools {
protected:
    void SetUp() override {
        QueueWorkerTools::SetUp();
        Set("overall.container.format", "1");  // raw: what the encoder writes is the output
        Set("overall.audio.format", "MP3");
        Set("overall.video.timeout", "2000");
        Set("overall.audio.timeout", "2000");
    }

    // A script that records its pid and misbehaves on its first run only.
    std::string Script(const std::string& folder, const StandIn& s) {
        const std::string path = folder + "/stand-in";
        WriteFile(path, "#!/bin/sh\nif mkdir '" + folder + "/misbehaved' 2>/dev/null; then\n  echo $$ >> '" + folder +
                            "/pids'\n  " + s.body + "\nfi\nexec " + s.realTool + " \"$@\"\n");
        chmod(path.c_str(), 0755);
        return path;
    }
};

TEST_F(EncoderStandInsTools, MisbehavingEncoderFailsItsTaskAndTheNextTaskIsDone) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("lame");
    const StandIn cases[] = {
        {"takes every frame, writes part of a stream and exits 1", "videoenc.x264.path", "x264", true,
         "while [ \"$1\" != -o ]; do shift; done; cat > /dev/null; printf partial > \"$2\"; exit 1",
         TaskError::VideoEncoder},
        {"takes a few frames and exits 1", "videoenc.x264.path", "x264", true, "head -c 100000 > /dev/null; exit 1",
         TaskError::VideoEncoder},
        {"takes every frame and reports fewer encoded", "videoenc.x264.path", "x264", true,
         "while [ \"$1\" != -o ]; do shift; done; cat > /dev/null; printf partial > \"$2\"\n"
         "  echo 'encoded 3 frames, 30.00 fps, 100.00 kb/s' >&2; exit 0",
         TaskError::VideoEncoder},
        {"dies by a signal after every frame", "videoenc.x264.path", "x264", true, "cat > /dev/null; kill -9 $$",
         TaskError::VideoEncoder},
        {"deaf to SIGTERM and never reads", "videoenc.x264.path", "x264", true, "trap '' TERM; exec sleep 300",
         TaskError::VideoEncoder},
        {"audio tool takes everything and exits 1", "audioenc.lame.path", "lame", false, "cat > /dev/null; exit 1",
         TaskError::AudioEncoder},
        {"audio tool deaf to SIGTERM and never reads", "audioenc.lame.path", "lame", false,
         "trap '' TERM; exec sleep 300", TaskError::AudioEncoder},
    };
    // Clips that carry twice what the pipe holds, so a tool that never reads stalls the writes.
    ClipSpec picture, tone;
    picture.seconds = SecondsFilling(picture.width * picture.height * 3 / 2 * picture.frameRate);
    tone.video = false;
    tone.audio = true;
    tone.container = "mka";
    tone.seconds = SecondsFilling(tone.sampleRate * tone.channels * 2);
    const std::string clips[2][2] = {{Clip("tone0", tone), Clip("tone1", tone)},
                                     {Clip("clip0", picture), Clip("clip1", picture)}};
    int index = 0;
    for (const StandIn& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("case" + std::to_string(index++));
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        Set(c.pathKey, Script(folder, c).c_str());
        ResetTaskTable(TheEngineState());
        Task* tasks[2];
        for (int i = 0; i < 2; ++i) {
            tasks[i] = AllocTask(clips[c.video][i].c_str());
            ASSERT_NE(nullptr, tasks[i]);
            AppendTask(tasks[i]);
        }

        std::atomic<bool> ended{false};
        int32_t result = -1;
        const auto started = std::chrono::steady_clock::now();
        std::thread run([&] {
            result = RunQueue(0);
            ended = true;
        });
        while (!ended && std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool inTime = ended;
        if (!inTime) {
            // Frees the hung run so the test can report it.
            for (pid_t pid : RecordedPids(folder + "/pids")) kill(pid, SIGKILL);
            StopTask(nullptr);
        }
        run.join();

        EXPECT_TRUE(inTime) << "the run hung";
        EXPECT_EQ(QueueRunFailed, result);
        EXPECT_EQ(TaskState::Error, tasks[0]->state);
        EXPECT_EQ(c.error, tasks[0]->error);
        EXPECT_EQ(TaskState::Done, tasks[1]->state);
        EXPECT_EQ(TaskError::None, tasks[1]->error);
        const std::vector<pid_t> pids = RecordedPids(folder + "/pids");
        EXPECT_EQ(1u, pids.size());
        for (pid_t pid : pids) EXPECT_TRUE(ProcessGone(pid)) << "stand-in " << pid << " still runs";
        ThePrefs().Revert(c.pathKey);
    }
}

}  // namespace
