// CMuxer: the base of the multiplexers, declared with what the core's
// variables use; the multiplexer family adds the rest.
#pragma once

#include "core/encoder.h"

#include <string>

class CMuxer : public CEncoder {
public:
    // The extension of the file this multiplexer writes for the job.
    virtual std::string GetOutputExtension(TranscodeJob* job) = 0;
};
