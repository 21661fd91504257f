// velquarion: the program's entry.
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "gui/win_main.h"
#include "server/engine_link.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"

int main(int argc, char** argv) {
    // The engine starts the web servers and makes the sources, encoders and multiplexers through these hooks.
    InstallWebServerHooks();
    InstallSourceFactory();
    InstallScanProbes();
    InstallEncoderFactory();
    InstallMuxerFactory();
    return WinMain(argc, argv);
}
