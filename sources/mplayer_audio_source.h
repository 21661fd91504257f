// The MPlayer audio source: mplayer decodes the task's audio to a WAVE
// stream on a pipe it inherits; the base reads the header and the samples.
#pragma once

#include "core/job/audio_source.h"

#include <string>

class CMplayerSource : public CAudioSource {
public:
    const char* GetName() override { return "MPlayer"; }
    bool Open(TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;
    void Close() override;

    // The tool's command line writing to descriptor writeFd.
    std::string BuildCommandLine(TranscodeJob* job, int writeFd);
};
