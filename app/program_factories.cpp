/*
 * Installs the source, scan, encoder and muxer factories, then changes two disc access hooks in a
 * copy of the current source hooks and stores it back, keeping the others.
 */
#include "app/program_factories.h"

#include "core/engine/source_hooks.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "sources/disc_access.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"

void InstallProgramFactories() {
    InstallSourceFactory();
    InstallScanProbes();
    InstallEncoderFactory();
    InstallMuxerFactory();
    SourceHooks hooks = GetSourceHooks();
    hooks.openDiscAccess = [] { InitDiscAccess(kDiscAccessCdrom); };
    hooks.closeDiscAccess = ShutdownDiscAccess;
    SetSourceHooks(hooks);
}
