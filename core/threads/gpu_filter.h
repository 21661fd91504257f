// The GPU video filter library (scaling, deinterlacing and denoising on the
// graphics processor), loaded by name when present: "vfNew" makes a filter
// object, "vfDelete" destroys it, and the job's video decode thread feeds
// it source frames and collects the filtered ones.
#pragma once

#include "core/tools/dll_module.h"

#include <cstdint>

struct TranscodeJob;
struct VideoFormat;

enum GpuFilterFlags : uint32_t {
    GpuDeinterlaceSimple = 0x1,
    GpuDeinterlaceBetter = 0x2,
    GpuScale = 0x10,
    GpuDenoise2 = 0x1000,
    GpuDenoise3 = 0x2000,
};

// The library's filter object; its virtual operations in this order.
class GpuFilter {
public:
    virtual bool Init(uint32_t flags, int32_t one) = 0;
    virtual bool Open(int32_t zero, int32_t one, int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                      int32_t targetHeight, float scale) = 0;
    virtual void Unused() = 0;  // never called
    virtual uint8_t* GetInputBuffer(int32_t zero, int32_t zero2) = 0;
    virtual int32_t IsAlive(int32_t zero, int32_t zero2) = 0;  // nonzero while the filter works
    virtual bool Submit(int32_t zero, int32_t zero2, bool last) = 0;
    virtual bool OutputReady(int32_t zero, int32_t zero2) = 0;
    virtual void GetOutput(int32_t zero, int32_t zero2, uint8_t* destination) = 0;
    virtual void Stop(int32_t zero) = 0;
    virtual void Close() = 0;

protected:
    ~GpuFilter() = default;  // "vfDelete" destroys it
};

using GpuFilterNew = GpuFilter* (*)();
using GpuFilterDelete = void (*)(GpuFilter*);

// The flag word for a job and its source: 0 when the filter has nothing to do.
uint32_t GpuFilterFlagsFor(const TranscodeJob& job, const VideoFormat& source);

// The library and one filter object, opened for the source's and the job's sizes.
class GpuFilterSession {
public:
    GpuFilterSession() = default;
    ~GpuFilterSession() { End(); }
    GpuFilterSession(const GpuFilterSession&) = delete;
    GpuFilterSession& operator=(const GpuFilterSession&) = delete;

    // Loads the library and makes and opens the filter. A missing library and
    // a filter that fails to start are logged (each shown once per run of
    // the program); false then, and the frames go on without the filter.
    bool Start(uint32_t flags, const VideoFormat& source, int targetWidth, int targetHeight);
    // Stops, closes and deletes the filter and frees the library.
    void End();
    GpuFilter* filter() const { return filter_; }

private:
    CDllModule library_;
    GpuFilter* filter_ = nullptr;
    GpuFilterDelete delete_ = nullptr;
};

// Where the library is looked for; tests point it at a library of their own.
void SetGpuFilterLibrary(const char* path);
