// CXvid: MPEG-4 ASP in the process through xvidcore, loaded at run time from
// "videoenc.xvid.path" (or its SSE3 build). Frames are compressed as the
// encode thread hands them over and written back to back as an elementary
// stream; one or two passes, with xvidcore's rate-control, zone and masking
// plug-ins. No child is started.
#pragma once

#include "core/job/video_encoder.h"
#include "core/tools/dll_module.h"
#include "encoders/xvid_library.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CXvid : public CVideoEncoder {
public:
    CXvid();
    ~CXvid() override;
    const char* GetName() override { return "Xvid"; }
    const char* GetFormats() override { return "Xvid"; }
    // The library's build and the processor features it uses; empty without the library.
    std::string GetVersionInfo(Task* task) override;
    bool Prepare(TranscodeJob* job) override;
    // Loads the library and creates an encoder for the job's pass; false,
    // with the reason logged, when the library is missing or refuses.
    bool Open(TranscodeJob* job) override;
    // The job's start (Run comes here too): the output opened in the last
    // pass, unless the stream goes through the stream pipe.
    bool Launch(const char* command) override;
    int WriteVideo(const void* data, int length) override;
    // Index 0: the frames the encoder still holds written, the output closed and the encoder destroyed.
    void Finish(int index) override;
    void Close() override;
    // The stream pipe of streamed-output mode.
    int ReadOutput(void* buffer, int size) override;
    int DupOutputFd() override;
    // Size and bitrate of what was written so far; always true.
    bool WaitStarted(VideoProgress* statistics) override;
    // Pauses and resumes the frames handed over.
    bool ResumeProcess(bool resume) override;
    // The encoder shares the program's process, whose priority is the program's.
    bool SetPriority(uint32_t priorityClass) override;
    float GetCpuUsage() override;

private:
    bool LoadLibrary();
    bool Fail(const std::string& why);
    void SetRateControl(TranscodeJob& job);
    void SetFrameRecord(const TranscodeJob& job);
    int Encode();
    bool WriteOut(int bytes);
    void DestroyEncoder();
    bool Paused() const;

    CDllModule library_;
    bool libraryLoaded_ = false;
    XvidEncoreFunction encore_ = nullptr;
    XvidGlobalFunction global_ = nullptr;
    XvidCreate create_{};
    XvidZone zone_{};
    std::vector<XvidPlugin> plugins_;
    XvidSinglePass singlePass_{};
    XvidFirstPass firstPass_{};
    XvidSecondPass secondPass_{};
    std::string passLogName_;
    XvidFrame frame_{};
    XvidStatistics statistics_{};
    std::vector<unsigned char> bitstream_;
    int output_ = -1;
    int streamRead_ = -1;
    void* encoder_ = nullptr;
    std::atomic<bool> paused_{false};
    std::atomic<uint64_t> total_{0};
};
