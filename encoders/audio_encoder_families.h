// The command-line audio encoders and their factory. Each family takes its
// tool, template and bounds from the codec definitions like the base and
// changes only its estimate, its range, its start or its extension.
#pragma once

#include "core/job/audio_encoder.h"

#include <memory>

// The encoder of an "overall.audio.encoder" item number (types without a
// family of their own, and numbers outside the list, give a plain
// CAudioEncoder); named after that item, or unnamed when there is none.
std::unique_ptr<CAudioEncoder> CreateAudioEncoder(int type);

class CLameMP3 : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

class CVorbis : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

class CNeroEncoder : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

class CFaac : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

class CHelixMP3 : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

// The Fraunhofer tool is started without the start check.
class CFIISMP3 : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
    bool Open(const char* outputFile, Task* task, const char* commandLine) override;
};

class CSpeex : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

class CAmr : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
};

class CFFmpegAudioEncoder : public CAudioEncoder {
public:
    int GetBitrate(Task* task) override;
    uint32_t GetBitrateRange() override;
};

// Runs the command line the user writes in "audioenc.cli.command".
class CGeneric : public CAudioEncoder {
public:
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
    const char* GetExtension() override;
};
