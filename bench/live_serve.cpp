// live_serve: the streaming server in task mode 5 with the program's data
// files and one queued clip, on one loopback port: the peer of
// bench/live_item_bench.sh. Each KEY=VALUE sets a preference first.
//   live_serve PORT DATA_FOLDER CLIP [KEY=VALUE ...]
#include "app/program_factories.h"
#include "core/engine/web_server_link.h"
#include "core/host/engine_host.h"
#include "core/job/muxer_table.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "core/tools/codec_defs.h"
#include "kzcommon/value_utils.h"
#include "server/engine_link.h"

#include <pthread.h>
#include <stdlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: live_serve PORT DATA_FOLDER CLIP [KEY=VALUE ...]\n");
        return 2;
    }
    const std::string data = std::string(argv[2]) + "/";
    for (const char* name : {"kzcore.xml", "defaults.xml", "kzcodecs.xml"}) {
        const std::string path = data + name;
        const std::string_view file = name;
        const int loaded = file == "kzcore.xml"     ? LoadCoreDefinitions(false, path.c_str(), 0, "VelquarionPrefs")
                           : file == "defaults.xml" ? LoadPresetFile(path.c_str(), nullptr, false)
                                                    : LoadCodecDefs(false, path.c_str(), 0);
        if (loaded != 0) {
            std::fprintf(stderr, "live_serve: cannot load %s (%d)\n", path.c_str(), loaded);
            return 1;
        }
    }
    for (int i = 4; i < argc; ++i) {
        std::string pair = argv[i];
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || !ThePrefs().SetFromText(pair.substr(0, equals).c_str(), pair.c_str() + equals + 1)) {
            std::fprintf(stderr, "live_serve: cannot set %s\n", argv[i]);
            return 1;
        }
    }
    InstallProgramFactories();
    CreateMuxerTable();
    EngineHost& host = GetEngineHost();
    host.jobMutex = std::make_unique<std::timed_mutex>();
    host.taskMode = static_cast<int32_t>(TaskMode::Streaming);
    // The engine's start counts the processors; the decoders' threads follow that count.
    host.processorCount = static_cast<int32_t>(std::thread::hardware_concurrency());
    InitEngineState(TheEngineState());
    Task* task = AllocTask(argv[3]);
    if (!task || AppendTask(task) < 0) return 1;
    // Wait for a kill in this thread; the server and stream threads must not take it.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    char cache[] = "/tmp/live-serve-XXXXXX";
    if (!mkdtemp(cache)) return 1;
    InstallWebServerHooks();
    const int port = ParseLeadingInt(argv[1]);
    if (StartStreamingServer(port, cache) != port) {
        std::fprintf(stderr, "live_serve: port %d is taken\n", port);
        return 1;
    }
    int signal = 0;
    sigwait(&stop, &signal);
    DestroyStreamingServer();
    std::filesystem::remove_all(cache);
    return 0;
}
