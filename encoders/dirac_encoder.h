// CDirac: Dirac in the process through the Dirac encoder library, loaded at
// run time from "videoenc.dirac.path". Every frame goes to the library as the
// encode thread hands it over, and every picture it has ready is appended to
// the output stream. No child is started and no audio is taken.
#pragma once

#include "core/job/video_encoder.h"
#include "core/tools/dll_module.h"
#include "encoders/dirac_library.h"

#include <memory>
#include <vector>

class CDirac : public CVideoEncoder {
public:
    CDirac();
    ~CDirac() override;
    const char* GetName() override { return "Dirac"; }
    const char* GetFormats() override { return "Dirac"; }
    // Loads the library and creates an encoder for the job's picture; false,
    // with the reason logged, when the library is missing, lacks an entry
    // point or refuses the settings. Nothing is held after a failure.
    bool Open(TranscodeJob* job) override;
    // The job's start (Run comes here too): the output opened, emptied when it exists.
    bool Launch(const char* command) override;
    // The length, or -1 when the library fails or reports an empty picture.
    int WriteVideo(const void* data, int length) override;
    // Index 0, once: the end of the sequence written and the output closed.
    void Finish(int index) override;
    void Close() override;
    bool WriteAudioHeader(const WavHeader& header) override;
    // Only the bare elementary stream.
    bool SetContainer(int32_t containerId) override;

private:
    bool Fail(const char* key, const char* path);
    void SetOutputBuffer();
    bool WriteOut();

    std::unique_ptr<CDllModule> library_;
    DiracEncoderContext context_{};
    DiracEncoder* encoder_ = nullptr;
    DiracEncoderLoad load_ = nullptr;
    DiracEncoderOutput output_ = nullptr;
    DiracEncoderEndSequence endSequence_ = nullptr;
    std::vector<unsigned char> buffer_;
};
