// CAACPlus: HE-AAC and AAC through the Winamp encoder plug-in that
// "audioenc.aacplus.path" names, in the process. The plug-in reads its
// settings from a configuration file made for its start; it writes ADTS
// frames, which go to the output file or, for output "-", to a pipe a
// reader drains.
#pragma once

#include "core/host/logger.h"
#include "core/job/audio_encoder.h"
#include "core/tools/dll_module.h"
#include "encoders/aacplus_plugin.h"
#include "encoders/encoded_output_pipe.h"

#include <cstdint>
#include <string>
#include <vector>

class CAACPlus : public CAudioEncoder {
public:
    // Without a plug-in at the configured path, one in the Winamp plug-in
    // folder ("audiosrc.winamp.dir") becomes the default path.
    CAACPlus();
    ~CAACPlus() override;
    // Nothing to build: there is no tool.
    bool Prepare(TranscodeJob* job) override;
    // Checks the bitrate for the type and channels, starts the plug-in's
    // coder on the job's audio format and makes the output; false with the
    // reason logged (and the task's error set for a bitrate out of limits).
    bool Open(const char* outputFile, Task* task, const char* commandLine) override;
    // True when the sample rate is one the plug-in can take (32000 Hz or more).
    bool WriteHeader(const void* header) override;
    // Encodes all of the samples: the length, or -1 when the coder fails or
    // stops taking samples without giving anything out, or the output fails.
    int WriteAudio(const void* data, int length) override;
    // From the pipe of output "-": the bytes read, or -1 at its end.
    int ReadOutput(void* buffer, int size) override;
    int DupOutputFd() override;
    // Writes out what the coder still holds, finishes and frees the plug-in,
    // and closes the output (a pipe's reader drains it to its end).
    void Close() override;
    // "audioenc.aacplus.bitrate".
    int GetBitrate(Task* task) override;

private:
    bool StartPlugin(const std::string& configuration, int channels, int sampleRate, int bits);
    // The output file, or the pipe for "-"; false when it cannot be made.
    bool OpenOutput();
    // Writes the coder's output; false when the output does not take it.
    bool Emit(const uint8_t* data, int bytes);
    void CloseOutput();

    Logger pluginLog_{"WAENC"};
    CDllModule library_;
    WinampAudioCoder* coder_ = nullptr;
    WinampPrepareToFinish prepareToFinish_ = nullptr;
    WinampFinishAudio finishAudio_ = nullptr;
    uint32_t outputType_;
    std::string output_;
    std::string pluginPath_;
    int outputFd_ = -1;  // the output file; the pipe's write end for "-"
    bool streaming_ = false;
    EncodedOutputPipe pipe_;
    std::vector<uint8_t> encoded_;
};
