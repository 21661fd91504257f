// The FFmpeg video source: ffmpeg decodes the task and writes a YUV4MPEG2
// stream to a pipe it inherits; the stream header gives the format. This
// FFmpeg has no crop, pad or deinterlace options: they become one -vf chain.
#pragma once

#include "sources/y4m_video_source.h"

#include <string>

class CFFmpegVideoSource : public CY4mVideoSource {
public:
    const char* GetName() override { return "FFmpeg"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;
    void Close() override;
    int32_t AudioCompanionType() override { return AudioSourceFFmpeg; }

    // The tool's command line writing to descriptor writeFd.
    std::string BuildCommandLine(Task* task, TranscodeJob* job, int writeFd);
};

// The -vf chain for the task's deinterlacing, crop, borders and scaling, in
// that order, then the cut of an odd last row or column that 4:2:0 frames
// cannot carry; "" when the picture stays as decoded.
std::string BuildFFmpegPictureFilters(Task* task);
