// CAPEDecoder: decodes Monkey's Audio files in the process, through the
// library that "audioenc.ape.path" names (loaded at run time; the
// compressor uses the same one). ProbeApeTask describes an .ape task for
// the stream scan through the same library.
#pragma once

#include "core/job/audio_source.h"
#include "core/tools/dll_module.h"
#include "sources/ape_decompress_library.h"

#include <cstdint>
#include <string>

struct Task;

class CAPEDecoder : public CAudioSource {
public:
    CAPEDecoder();
    ~CAPEDecoder() override;
    const char* GetName() override { return "APE Decoder"; }
    // Loads the library and opens the task's file; the header takes the
    // file's rate, channels and bits. False, with the reason logged, when the
    // library is missing or unfit or the file cannot be opened.
    bool Open(TranscodeJob* job) override;
    // Whole sample frames; -1 at the end. A decoding error inside the file
    // is logged and decoding goes on.
    int ReadAudio(void* buffer, int count) override;
    // The time reached, within 200 ms of milliseconds where the library
    // allows; -1 when the file has no length.
    int Seek(int milliseconds) override;
    void Close() override;

    // The library and its entry points; false, logged with the library's
    // path and the library freed, when it is missing or unfit.
    bool LoadLibrary();
    // A decompressor for the file; false, logged and the library freed, when it cannot be opened.
    bool OpenFile(const std::string& path);
    intptr_t Info(int id) const { return getInfo_(decompressor_, id, 0, 0); }

private:
    CDllModule library_;
    ApeDecompressCreate create_ = nullptr;
    ApeDecompressDestroy destroy_ = nullptr;
    ApeDecompressGetData getData_ = nullptr;
    ApeDecompressSeek seek_ = nullptr;
    ApeDecompressGetInfo getInfo_ = nullptr;
    ApeDecompressor decompressor_ = nullptr;
    int32_t blockAlign_ = 0;
    int32_t totalBlocks_ = 0;
    int32_t lengthMs_ = 0;
};

// Loads the decoder's library: true when it serves interface 3990 and has
// the five decompression entry points.
bool LoadApeDecoder(CAPEDecoder& decoder);

// Fills the task's first audio description, duration and format text from
// the file's own figures; false without the library or when the file cannot be opened.
bool ReadApeFileInfo(Task* task);
// The stream scan's reader of Monkey's Audio tasks.
bool ProbeApeTask(Task* task);
