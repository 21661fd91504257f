// CVideoEncoder: the base of the video encoders, declared with what the core
// reads of it; the encoder family adds the rest.
#pragma once

#include "core/audio_source.h"

#include <string>

class CVideoEncoder : public CAudioSource {
public:
    const char* GetName() override { return "Video Encoder"; }
    // The command line Prepare built, its "$(" variables not yet expanded.
    virtual const char* GetCommandLine() { return commandTemplate.c_str(); }

    std::string commandTemplate;
};
