// The source families by type: the tables behind CreateAudioSource and
// CreateVideoSource. A family this build does not have yet keeps its row
// with no maker, so asking for it gives none and says so in the log.
#pragma once

#include <memory>

class CAudioSource;
class CVideoSource;

// A new audio source of an AudioSourceType (0-13); none outside the table
// or for a family without a maker.
std::unique_ptr<CAudioSource> MakeAudioSource(int type);
// A new video source of a VideoSourceType; the default source for any type
// outside 0-9; none for a family without a maker.
std::unique_ptr<CVideoSource> MakeVideoSource(int type);

// Makes these the core's source factory.
void InstallSourceFactory();
