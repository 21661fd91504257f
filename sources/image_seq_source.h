// CImageSeqSource: still pictures as video, decoded in the process (SDL_image).
// A task shows one picture: its own file, a numbered picture of the series
// beside it (the job's source index picks which, so stacked sources show
// different ones) or a picture of an MPO file. A group of consecutive tasks
// is a slideshow: each picture stays for "videosrc.imagedec.duration" ms and
// may fade in and out ("videosrc.imagedec.transition"). Every picture is
// decoded and converted once; only fading frames are blended.
#pragma once

#include "core/job/video_source.h"
#include "core/media/scaler.h"
#include "sources/image_pictures.h"
#include "sources/slideshow_timing.h"

#include <cstdint>
#include <memory>
#include <vector>

struct Task;

class CImageSeqSource : public CVideoSource {
public:
    CImageSeqSource();
    ~CImageSeqSource() override;
    const char* GetName() override { return "Image Decoder"; }
    void Close() override;
    // Takes the size from the task's first picture description and the
    // timing from the preferences, then loads the first picture. False, with
    // failReason, for a task that is not a picture or a picture that cannot be read.
    bool OpenVideo(Task* task, TranscodeJob* job) override;
    // The current picture's frames, then the next picture's; -1 after the
    // last. A picture of the slideshow that cannot be read fails the task.
    int ReadFrame(void* buffer) override;
    bool SupportsVideoFilters() override { return true; }
    // Describes every picture of the task: one video description per
    // numbered picture of the series (or per picture of an MPO file).
    bool Probe(Task* task) override;

    // Decodes the task's picture into the frame buffer; false when it cannot be read.
    bool LoadPicture(Task* task);

    const SlideshowTiming& timing() const { return timing_; }
    int32_t groupSize() const { return groupSize_; }

private:
    bool Fail(const std::string& reason);
    // The picture's part that is delivered: the task's crop when the source
    // crops; w 0 for the whole picture.
    SDL_Rect DeliveredPart(const Task& task, const SDL_Surface& picture) const;
    bool ConvertPicture(const SDL_Rect& part);
    // One fading frame blended into the buffer.
    void BlendFrame(void* buffer);
    void AdvanceToNextPicture();

    Task* task_ = nullptr;     // the picture shown now
    Task* jobTask_ = nullptr;  // the task the job runs
    Scaler scaler_;
    bool scale_ = false;  // geometry or colour space differ from the pictures'
    SurfacePtr picture_;
    SurfacePtr fadeSurface_;
    std::vector<uint8_t> frame_;
    SlideshowTiming timing_;
    int32_t fadeDirection_ = 0;  // 1 fading in, -1 fading out
    int32_t fadeLevel_ = 0;
    int32_t groupSize_ = 1;
    int32_t pictureIndex_ = 0;
    bool advance_ = false;  // move on through the task's group
};

std::unique_ptr<CVideoSource> NewImageSeqSource();

// The scan's reader of picture tasks: Probe on a source of its own.
bool ProbeImageSequence(Task* task);
