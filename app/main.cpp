// velquarion: the program's entry.
#include "gui/win_main.h"
#include "server/engine_link.h"

int main(int argc, char** argv) {
    // The engine starts the web servers through these hooks.
    InstallWebServerHooks();
    return WinMain(argc, argv);
}
