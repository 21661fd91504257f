// velquarion: the program's entry.
#include "app/program_factories.h"
#include "app/web_interface_link.h"
#include "gui/file_list.h"
#include "gui/win_main.h"
#include "server/engine_link.h"

int main(int argc, char** argv) {
    // The engine starts the web servers and makes the sources, encoders and multiplexers through these hooks.
    InstallWebServerHooks();
    InstallWebInterfaceHooks();
    InstallProgramFactories();
    InstallTaskList();
    return WinMain(argc, argv);
}
