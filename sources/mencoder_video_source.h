// The MEncoder video source: mencoder decodes the task to raw frames on a
// pipe it inherits. This MEncoder writes no format header and cannot write
// PCM to a second pipe, so the command line fixes the delivered picture (the
// chain ends by scaling to the task's output size, cut to whole chroma
// samples of the chosen layout, in that layout), and
// the header is made from that and the rate: the probed stream's, or the
// output rate the tool is told to convert to. The job reads the audio with
// FFmpeg's audio source beside it (the audio a fallback to FFmpeg would give);
// a source asked to carry the audio fails before it starts its tool.
#pragma once

#include "core/job/video_source.h"

#include <utility>

struct OutputPicture;

#include <string>

class CMEncoderVideoSource : public CVideoSource {
public:
    const char* GetName() override { return "MEncoder"; }
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    bool ReadHeader(TranscodeJob* job) override;
    void Close() override;
    int32_t AudioCompanionType() override { return AudioSourceFFmpeg; }

    // The tool's command line writing to descriptor writeFd, with the overlay
    // read end overlayFd (-1: no overlay) and the feed read end feedFd (-1:
    // none); it fixes the picture the header will announce.
    std::string BuildCommandLine(Task* task, TranscodeJob* job, int writeFd, int overlayFd = -1, int feedFd = -1);

    int overlayPipe = -1;  // the write end of the overlay pipe
    int feedWriteFd = -1;  // the write end of the feed pipe

private:
    // The picture the command line makes the tool deliver; answers the size
    // the chain scales to, before the cut to whole chroma samples.
    std::pair<int32_t, int32_t> FixDeliveredPicture(Task* task, TranscodeJob* job, const OutputPicture& output);

    Task* task_ = nullptr;  // the task being decoded, for its probed rate
    VideoFormat delivered_;
    bool rateChanged_ = false;  // the output rate differs from the stream's
};
