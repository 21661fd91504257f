// Installs the media sources' probes as the core's stream-scan probes.
#pragma once

void InstallScanProbes();
