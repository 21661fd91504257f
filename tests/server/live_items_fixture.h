// The streaming server as the program opens it in task mode 5 (loopback, a
// free port), with the program's own preference definitions, codec
// definitions and texts and the real sources, encoders and probes, and a
// queue of clips made at test time: H.264 and AAC in MP4, 320x240. Settings
// changed through Set are reverted after each test; every test ends with no
// live item's clean-up running and every clone freed.
#pragma once

#include "core/engine/web_server_link.h"
#include "core/host/core_strings.h"
#include "core/host/engine_host.h"
#include "core/job/encoder_factory.h"
#include "core/job/muxer_table.h"
#include "core/job/source_factory.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/tools/codec_defs.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"
#include "server/engine_link.h"
#include "server/live_stream.h"
#include "server/streaming_handlers.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"
#include "tests/core/program_definitions.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The children of this process that still run (zombies count as gone).
inline std::vector<pid_t> RunningChildren() {
    std::vector<pid_t> children;
    const std::string self = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self && state != "Z") children.push_back(static_cast<pid_t>(std::stoi(e->d_name)));
    }
    closedir(proc);
    return children;
}

// Waits up to that long for no child to be left; true when none is.
inline bool NoChildLeftWithin(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!RunningChildren().empty()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class LiveItemsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(LoadProgramDefinitionsAndStrings());
        clips_ = new TempDir;
        chmod(clips_->path().c_str(), 0755);  // VLC runs as nobody and reads nothing here, but may look
        ClipSpec spec;
        spec.audio = true;
        spec.width = 320;
        spec.height = 240;
        spec.seconds = 3.0;
        spec.container = "mp4";
        spec.videoCodec = "libx264";
        spec.audioCodec = "aac";
        clip_ = MakeClip(clips_->path(), "clip", spec);
    }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
        ThePrefs().Clear();
    }

    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        ASSERT_FALSE(clip_.empty());
        InstallSourceFactory();
        InstallEncoderFactory();
        InstallMuxerFactory();
        InstallScanProbes();
        ASSERT_EQ(0, CreateMuxerTable());
        GetEngineHost().jobMutex = std::make_unique<std::timed_mutex>();
        InitEngineState(TheEngineState());
        ResetContainerMessage();
        ASSERT_EQ(0, MakeDir((dir.path() + "/tmp").c_str()));
        ASSERT_EQ(0, MakeDir((dir.path() + "/cache").c_str()));
        Set("overall.task.tempdir", (dir.path() + "/tmp/").c_str());
        Set("overall.task.mode", "5");
        Set("overall.container.format", "MPEG TS");
        Set("overall.video.bitrate", "300");
        // The program keeps its FFmpeg presets beside it; here they are the tree's own.
        Set("videoenc.ffmpeg.presetDir", VELQ_SOURCE_DIR "/data/presets");
        GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Streaming);
        InstallWebServerHooks();
        port = StartStreamingServer(0, (dir.path() + "/cache").c_str());
        ASSERT_GT(port, 0);
        freeSlots = FreeTaskSlots();
    }
    void TearDown() override {
        DestroyStreamingServer();
        EXPECT_TRUE(WaitLiveStreamCleanups(15000));
        EXPECT_TRUE(NoChildLeftWithin(5000)) << "a child of a live item is left";
        EXPECT_EQ(freeSlots - queued, FreeTaskSlots()) << "a clone was not freed";
        ResetTaskTable(TheEngineState());
        for (auto it = changed.rbegin(); it != changed.rend(); ++it) ThePrefs().Revert(it->c_str());
        changed.clear();
        SetWebServerHooks(WebServerHooks{});
        DestroyMuxerTable();
        GetEngineHost().jobMutex.reset();
        GetEngineHost().taskMode = 0;
    }
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key << "=" << value;
        changed.emplace_back(key);
    }
    // Reverts the settings changed since the mark (a size of changed).
    void RevertSince(size_t mark) {
        while (changed.size() > mark) {
            ThePrefs().Revert(changed.back().c_str());
            changed.pop_back();
        }
    }
    // A 20 s clip of the same kind, made once: long enough to be cut off mid-stream.
    static const std::string& LongClip() {
        static const std::string path = [] {
            ClipSpec spec;
            spec.audio = true;
            spec.width = 320;
            spec.height = 240;
            spec.seconds = 20.0;
            spec.container = "mp4";
            spec.videoCodec = "libx264";
            spec.audioCodec = "aac";
            return MakeClip(clips_->path(), "long", spec);
        }();
        return path;
    }
    Task* Queue(const std::string& source) {
        Task* task = AllocTask(source.c_str());
        if (!task) return nullptr;
        AppendTask(task);
        ++queued;
        return task;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    RawReply Get(const std::string& path, const std::string& extra = "") {
        return FetchOnce(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n");
    }
    // ffprobe's streams (frames counted) and format of a URL or file, one "key=value" a line.
    static std::string Probe(const std::string& target) {
        return RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                           "stream=codec_type,codec_name,nb_read_frames:format=format_name", "-of",
                           "default=noprint_wrappers=1", target})
            .output;
    }
    // The seconds of the first video stream of a probe at that frame rate.
    static double ProbedVideoSeconds(const std::string& probe, double fps) {
        const size_t video = probe.find("codec_type=video");
        const size_t frames = probe.find("nb_read_frames=", video);
        if (video == std::string::npos || frames == std::string::npos) return 0.0;
        return std::atof(probe.c_str() + frames + 15) / fps;
    }
    // The frame rate ffprobe reads from the first video stream ("30000/1001").
    static std::string ProbedFrameRate(const std::string& target) {
        std::string rate = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=r_frame_rate", "-of", "default=noprint_wrappers=1:nokey=1", target})
                               .output;
        while (!rate.empty() && (rate.back() == '\n' || rate.back() == '\r')) rate.pop_back();
        return rate.substr(0, rate.find('\n'));
    }

    struct VlcPlayed {
        bool ran = false;      // false when VLC is missing or cannot be run as another user
        int exitCode = -1;
        std::string video;     // ffprobe's width, height and frame count of the pictures shown
        std::string audio;     // ffprobe's duration of the sound played
    };
    // What VLC plays of a URL (a stream or a playlist): its pictures and sound
    // go to files, so a run that opened nothing shows. VLC refuses to run as
    // root: it plays as nobody.
    VlcPlayed PlayWithVlc(const std::string& url) {
        VlcPlayed played;
        if (!ToolAvailable("vlc") || (geteuid() == 0 && !ToolAvailable("setpriv"))) return played;
        const std::string room = dir.file("vlc");
        mkdir(room.c_str(), 0777);
        chmod(room.c_str(), 0777);
        chmod(dir.path().c_str(), 0755);
        const std::string pictures = room + "/shown.y4m";
        const std::string sound = room + "/played.wav";
        std::vector<std::string> vlc = {"env", "HOME=" + room, "vlc", "-I", "dummy", "--play-and-exit",
                                        "--vout=yuv", "--yuv-yuv4mpeg2", "--yuv-file=" + pictures,
                                        "--aout=afile", "--audiofile-file=" + sound, url};
        if (geteuid() == 0)
            vlc.insert(vlc.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        played.ran = true;
        played.exitCode = RunProgram(vlc).exitCode;
        played.video = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                   "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1",
                                   pictures})
                           .output;
        played.audio = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                   "default=noprint_wrappers=1", sound})
                           .output;
        return played;
    }
    // The figure after "key=" in ffprobe's text, or -1.
    static double ProbedFigure(const std::string& probe, const std::string& key) {
        const size_t at = probe.find(key + "=");
        return at == std::string::npos ? -1.0 : std::atof(probe.c_str() + at + key.size() + 1);
    }

    static inline TempDir* clips_ = nullptr;
    static inline std::string clip_;
    TempDir dir;
    int port = 0;
    int freeSlots = 0;
    int queued = 0;
    std::vector<std::string> changed;
};
