// The FFmpeg video source: ffmpeg decodes the task and writes a YUV4MPEG2
// stream to a pipe it inherits; the stream header gives the format.
#pragma once

#include "core/video_source.h"

#include <string>

class CFFmpegVideoSource : public CVideoSource {
public:
    const char* GetName() override { return "FFmpeg"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;
    int ReadFrame(void* buffer) override;
    void Close() override;

    // The tool's command line writing to descriptor writeFd.
    std::string BuildCommandLine(Task* task, TranscodeJob* job, int writeFd);
};
