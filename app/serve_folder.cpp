// velq_serve: serves one folder with the embedded HTTP server, to try it by
// hand with curl or a browser and to benchmark it.
//   velq_serve [--port N] [--bind ADDRESS] [--clients N] FOLDER
#include "server/http_server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "kzcommon/value_utils.h"

int main(int argc, char** argv) {
    int port = 8080, clients = 0;
    std::string bind = "127.0.0.1";
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (hasValue && std::strcmp(argv[i], "--port") == 0) port = ParseLeadingInt(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--bind") == 0) bind = argv[++i];
        else if (hasValue && std::strcmp(argv[i], "--clients") == 0) clients = ParseLeadingInt(argv[++i]);
        else if (argv[i][0] != '-' && !folder) folder = argv[i];
        else folder = nullptr, i = argc;
    }
    if (!folder) {
        std::fprintf(stderr, "usage: velq_serve [--port N] [--bind ADDRESS] [--clients N] FOLDER\n");
        return 2;
    }
    // Wait for Ctrl-C or a kill in this thread; the server thread must not take them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    HttpServer server;
    int bound = HttpServerOpen(&server, port, clients, folder, bind.c_str());
    if (!bound) {
        std::fprintf(stderr, "velq_serve: no free port from %d to %d\n", port, port + 9);
        return 1;
    }
    std::printf("serving %s on http://%s:%d/\n", folder, bind.c_str(), bound);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    HttpServerClose(&server);
    return 0;
}
