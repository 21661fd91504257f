// The factories of the media sources. The source families are built above
// the core, so the program installs the functions that make them; until then
// CreateAudioSource and CreateVideoSource make nothing.
#pragma once

#include <memory>

class CAudioSource;
class CVideoSource;

struct SourceFactory {
    std::unique_ptr<CAudioSource> (*createAudio)(int type);  // an AudioSourceType
    std::unique_ptr<CVideoSource> (*createVideo)(int type);  // a VideoSourceType
};

void SetSourceFactory(const SourceFactory& factory);
