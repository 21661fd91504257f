#include "kzcommon/volume.h"

// This build has no mixer binding: the volume is reported as unavailable.
int GetVolume() { return -1; }
int SetVolume(int) { return -1; }
