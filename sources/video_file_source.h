// The raw video file source: the task's file itself, delivered in pieces of
// 64 KiB as raw input of undescribed layout. The last piece is delivered
// even when it is shorter, so no byte of the file is lost.
#pragma once

#include "core/job/video_source.h"

class CVideoFileSource : public CVideoSource {
public:
    const char* GetName() override { return "Default Source"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob*) override { return videoFd > 0; }
    // frameSize bytes, or what is left of the file at its end; -1 after it.
    int ReadFrame(void* buffer) override;
    void Close() override;
};
