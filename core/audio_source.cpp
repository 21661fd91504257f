/*
 * Gives each new audio source a starting header of 44100 Hz, two channels and 16 bits.
 */
#include "core/audio_source.h"

CAudioSource::CAudioSource() { InitWavHeader(header, 44100, 2, 16, 0); }
