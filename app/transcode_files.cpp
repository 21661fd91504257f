// velq_transcode: transcodes the files it is given with the program's default
// settings, without the window, and says where each output went.
#include "core/tools/codec_defs.h"
#include "core/engine/engine.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/run/task_run.h"
#include "core/job/task_scan.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string AbsolutePath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

bool LoadProgramData() {
    if (chdir(GetAppPath().c_str()) != 0) return false;
    if (LoadCoreDefinitions(false, "kzcore.xml", 0, "VelquarionPrefs") != 0) return false;
    LoadPresetFile("kzcore64.xml", nullptr, false);
    LoadPresetFile("defaults.xml", nullptr, false);
    return LoadCodecDefs(false, (GetAppPath() + "kzcodecs.xml").c_str(), 0) == 0;
}

// 0 when the file was transcoded.
int TranscodeOne(const std::string& path) {
    Task* task = AllocTask(path.c_str());
    if (!task || AppendTask(task) < 0) {
        std::printf("%s: cannot be queued\n", path.c_str());
        return -1;
    }
    ScanTask(task, false);
    task->state = TaskState::Encoding;
    const auto state = static_cast<TaskState>(TranscodeTask(task));
    if (state == TaskState::Encoding || state == TaskState::Finishing) {
        std::printf("%s -> %s\n", path.c_str(), task->destFile.str());
        return 0;
    }
    std::printf("%s: failed (%s, error %d)\n", path.c_str(), TaskStateName(state), static_cast<int>(task->error));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--set KEY=VALUE]... FILE...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files, settings;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--set" && i + 1 < argc) settings.emplace_back(argv[++i]);
        else files.push_back(AbsolutePath(argv[i]));
    }
    InstallSourceFactory();
    InstallEncoderFactory();
    InstallMuxerFactory();
    InstallScanProbes();
    if (!LoadProgramData()) {
        std::fprintf(stderr, "velq_transcode: the program's data files cannot be loaded\n");
        return 1;
    }
    // Unattended: an earlier output is renamed, never overwritten.
    SetPrefInt("overall.task.overwrite", 2);
    // Nothing here needs the web interface.
    SetPrefInt("overall.httpd.enabled", 0);
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos ||
            !ThePrefs().SetFromText(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1)) {
            std::fprintf(stderr, "velq_transcode: cannot set %s\n", setting.c_str());
            return 2;
        }
    }
    EngineHost host;
    host.callback = ConsoleHostCallback;
    if (InitEngine(&host) != EngineStarted) {
        std::fprintf(stderr, "velq_transcode: the engine cannot start\n");
        return 1;
    }
    int failed = 0;
    for (const std::string& file : files) failed += TranscodeOne(file) != 0;
    ShutdownEngine(&host);
    return failed ? 1 : 0;
}
