#include "app/program_factories.h"

#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"

void InstallProgramFactories() {
    InstallSourceFactory();
    InstallScanProbes();
    InstallEncoderFactory();
    InstallMuxerFactory();
}
