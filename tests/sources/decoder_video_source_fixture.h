// What the decoder-tool video source tests share: the clips' folder readable
// by the user VLC runs as, the installed VLC (as an unprivileged user when the
// tests run as root), and opening a source and counting its frames.
#pragma once

#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kVlcSource = 3;

class DecoderVideoSourceTest : public SourceTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("mencoder");
        VELQ_REQUIRE_TOOL("ffprobe");
        SourceTest::SetUp();
        // The clips must be readable by the user the VLC wrapper runs as.
        chmod(dir.path().c_str(), 0755);
    }
    // Points "videosrc.vlc.path" at a VLC that runs here; false without one.
    bool UseInstalledVlc() {
        if (!ToolAvailable("cvlc")) return false;
        if (geteuid() != 0) {
            ThePrefs().SetString("videosrc.vlc.path", "cvlc");
            return true;
        }
        if (!ToolAvailable("setpriv")) return false;
        const std::string home = dir.file("vlc-home");
        mkdir(home.c_str(), 0777);
        chmod(home.c_str(), 0777);
        const std::string wrapper = dir.file("unprivileged-vlc");
        // The pipes the program made belong to root: the wrapper hands them to nobody first.
        WriteFile(wrapper, "#!/bin/sh\n"
                           "for f in /proc/$$/fd/*; do n=${f##*/}; [ \"$n\" -gt 2 ] && chown 65534 \"$f\" 2>/dev/null; done\n"
                           "exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + home +
                               " vlc -I dummy \"$@\"\n");
        chmod(wrapper.c_str(), 0755);
        ThePrefs().SetString("videosrc.vlc.path", wrapper.c_str());
        return true;
    }
    // The source types that decode here: MEncoder, FFmpeg, and VLC when it runs.
    std::vector<int> InstalledTypes() {
        std::vector<int> types = {0, 1};
        if (UseInstalledVlc()) types.push_back(kVlcSource);
        return types;
    }
    // Opens the source on path and reads its header; false when either fails.
    bool Open(CVideoSource& source, const std::string& path, int width = 160, int height = 120) {
        // The probe's description of the file, which MEncoder's frames are read by.
        Task* task = QueueVideo(path.c_str(), width, height);
        PrefillVideoSource(source, *task, job, false);
        return source.OpenVideo(task, &job) && source.ReadHeader(&job);
    }
    static int CountFrames(CVideoSource& source) {
        std::vector<uint8_t> frame(static_cast<size_t>(source.frameSize));
        int frames = 0;
        while (source.ReadFrame(frame.data()) == source.frameSize) ++frames;
        return frames;
    }
    TempDir dir;
    TranscodeJob job;
};
