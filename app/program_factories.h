// The parts the engine makes its runs with, installed the same way by every
// program: the sources, the stream scanners, the encoders and the multiplexers.
#pragma once

void InstallProgramFactories();
