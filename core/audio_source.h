// CSource and CAudioSource: the bases of every source and of the video
// encoders. Declared here with what the core's variables read; the source
// family adds its operations and fields.
#pragma once

#include "core/encoder.h"
#include "core/wav_header.h"

class CSource {
public:
    virtual ~CSource() = default;
    virtual int Reserved0() { return 0; }
};

class CAudioSource : public CEncoder, public CSource {
public:
    CAudioSource();
    const char* GetName() override { return "Default Audio Source"; }

    WavHeader header;  // the format of the delivered PCM
};
