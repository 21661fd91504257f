// CImageSeqEncoder: the job's frames as JPEG still pictures, one every so
// many frames, a number of them spread over the video, or one every so many
// seconds. It starts no program and takes no sound.
#pragma once

#include "encoders/in_process_video_encoder.h"
#include "encoders/jpeg_writer.h"
#include "encoders/picture_names.h"

#include <cstdint>
#include <memory>
#include <string>

class CImageSeqEncoder : public CInProcessVideoEncoder {
public:
    CImageSeqEncoder();
    const char* GetName() override { return "Image Sequencer"; }
    // "THM" for "videoenc.imageseq.format" 1, else "JPG".
    const char* GetExtension() override;
    bool Prepare(TranscodeJob* job) override;
    // The writer, the picture size and the counters; false (logged) when the
    // frames cannot become pictures or the postfix is no number pattern.
    bool Open(TranscodeJob* job) override;
    void Close() override;
    // The command is the output name; the pictures are named after it
    // without its extension. Nothing is started.
    bool Launch(const char* command) override;
    // Makes a picture of every interval-th frame until enough are made: the
    // length, or -1 (logged) when a picture cannot be written.
    int WriteVideo(const void* data, int length) override;
    // Still pictures have no sound: the samples are dropped.
    int WriteAudio(const void* data, int length) override;

    int64_t imagesWritten = 0;
    int64_t framesSeen = 0;
    int64_t imagesWanted = 0;
    int64_t interval = 1;

private:
    // The frames the job will send, from its frame count or its duration.
    int64_t ExpectedFrames() const;
    void ChooseInterval(int64_t frames);
    // The picture size: "videoenc.imageseq.res", else the scale filter's when
    // this encoder applies the filters, else the frame's.
    void PictureSize(const VideoFormat& frames, int* width, int* height);

    std::unique_ptr<JpegWriter> writer_;
    PictureNames names_;
    std::string baseName_;
    bool numberedByPicture_ = false;  // else by the frame's number
};
