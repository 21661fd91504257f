// xmlrpc_serve: the main server's URL table, its XML-RPC endpoint included,
// on one loopback port with the program's preference definitions and an empty
// queue: the peer of bench/xmlrpc_bench.sh.
//   xmlrpc_serve PORT DATA_FOLDER
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/value_utils.h"
#include "server/http_server.h"
#include "server/web_handlers.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xmlrpc_serve PORT DATA_FOLDER\n");
        return 2;
    }
    const std::string definitions = std::string(argv[2]) + "/kzcore.xml";
    if (LoadCoreDefinitions(false, definitions.c_str(), 0, "VelquarionPrefs") != 0) {
        std::fprintf(stderr, "xmlrpc_serve: cannot load %s\n", definitions.c_str());
        return 1;
    }
    ResetTaskTable(TheEngineState());
    // Wait for a kill in this thread; the server thread must not take it.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    HttpServer server;
    RegisterWebHandlers(&server);
    server.checkHost = true;
    const int port = ParseLeadingInt(argv[1]);
    if (HttpServerOpen(&server, port, 0, argv[2], "127.0.0.1") != port) {
        std::fprintf(stderr, "xmlrpc_serve: port %d is taken\n", port);
        return 1;
    }
    int signal = 0;
    sigwait(&stop, &signal);
    HttpServerClose(&server);
    return 0;
}
