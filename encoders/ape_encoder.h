// CApe: compresses to Monkey's Audio in the process, through the library
// that "audioenc.ape.path" names. The library is held only between a
// successful Open and Close.
#pragma once

#include "core/job/audio_encoder.h"
#include "core/tools/dll_module.h"
#include "encoders/ape_library.h"

class CApe : public CAudioEncoder {
public:
    CApe();
    ~CApe() override;
    // Nothing to build: there is no tool.
    bool Prepare(TranscodeJob* job) override;
    // Loads the library and starts a compressor on the job's audio format at
    // the level of "audioenc.ape.level"; false, with the reason logged, when
    // the library is missing or unfit or the compressor does not start.
    bool Open(const char* outputFile, Task* task, const char* commandLine) override;
    // The length, or -1 when the compressor refuses the samples.
    int WriteAudio(const void* data, int length) override;
    // Ends the file and frees the library.
    void Close() override;
    bool SetPriority(uint32_t priorityClass) override;

private:
    bool Fail(const char* key);

    CDllModule library_;
    ApeCompressDestroy destroy_ = nullptr;
    ApeCompressAddData addData_ = nullptr;
    ApeCompressFinish finish_ = nullptr;
    ApeCompressor compressor_ = nullptr;
};

// The compression level of an "audioenc.ape.level" item: 1000 (fast) to 5000
// (insane); an item past either end takes the nearest level.
int ApeCompressionLevel(int item);
