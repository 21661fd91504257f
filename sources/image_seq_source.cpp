/*
 * Delivers still pictures as video frames and describes picture files for the scan. OpenVideo
 * fixes the frame format and the slide timing first; LoadPicture then decodes a picture into
 * picture_ and turns it into the finished frame_. ReadFrame hands out frame_ while a picture is
 * held, or has BlendFrame mix picture_ into fadeSurface_ while a fade runs. With a picture's last
 * frame it also loads the group's next task, so one run of reads can cross several tasks. Probe
 * uses none of this state and needs no open source.
 */
#include "sources/image_seq_source.h"

#include "core/files/file_types.h"
#include "core/job/job_thread_support.h"
#include "core/job/transcode_job.h"
#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/value_utils.h"
#include "sources/player_options.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kFullAlpha = 255;

int32_t FormatIdOf(const Task& task) {
    return task.fileType ? task.fileType->formatId : GetFileType(task.source.str()).formatId;
}

bool IsMpo(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && strcasecmp(path.c_str() + dot + 1, "mpo") == 0;
}

bool SameGroup(const Task* task, const Task* next) { return task->group != 0 && next && next->group == task->group; }

}  // namespace

CImageSeqSource::CImageSeqSource() { CopyTag(log, "Image Decoder"); }

CImageSeqSource::~CImageSeqSource() { Close(); }

std::unique_ptr<CVideoSource> NewImageSeqSource() { return std::make_unique<CImageSeqSource>(); }

bool CImageSeqSource::Fail(const std::string& reason) {
    failReason = reason;
    log.Log(reason);
    return false;
}

void CImageSeqSource::Close() {
    picture_.reset();
    scaler_.Free();
    fadeSurface_.reset();
    frame_.clear();
    frame_.shrink_to_fit();
}

bool CImageSeqSource::OpenVideo(Task* task, TranscodeJob* job) {
    Close();
    // task_ moves on with the slideshow while jobTask_ stays, because a later picture's failure is
    // reported on the task the job runs.
    task_ = jobTask_ = task;
    if (!task || !job) return Fail("no task to show");
    if (task->videoStreams.empty() || FormatIdOf(*task) != FormatImage)
        return Fail(std::string(task->source.str()) + " is not a picture");
    const VideoStreamInfo& first = task->videoStreams.front();
    format.width = first.width;
    format.height = first.height;
    format.aspectNum = format.aspectDen = 1;
    format.frameCount = 1;
    task->GetFrameRate(&format.fpsNum, &format.fpsDen);
    framesRead = 0;
    scale_ = false;
    // A grouped task moves on to its neighbours when stackMode is 0, or when it describes more
    // than one picture itself.
    advance_ = task->group != 0 && (job->stackMode == 0 || task->videoStreams.size() > 1);

    if (sourceAppliesFilters) {
        CropRect crop, expand;
        const OutputPicture output{format.width, format.height, 0.0f, std::string()};
        if (GetPrefInt("videofilter.crop.mode") && ComputeCropExpand(*task, output, crop, expand) && !crop.IsNone()) {
            format.width = crop.width;
            format.height = crop.height;
        }
        // An output size replaces the crop's size in format, and scale_ then sends the pictures
        // through the scaler. The crop still applies: DeliveredPart picks the part that is scaled.
        int32_t width = 0, height = 0;
        if (task->GetOutputSize(&width, &height) && width > 0 && height > 0) {
            scale_ = true;
            format.width = width;
            format.height = height;
        }
    }

    const double rate = format.fpsDen ? static_cast<double>(format.fpsNum) / format.fpsDen : 0.0;
    const SlideshowSettings settings = SlideshowSettingsFromPrefs();
    timing_ = ComputeSlideshowTiming(settings, rate, job->videoEncoderType == VideoEncoderImageSequence);
    frameLimit = static_cast<uint32_t>(timing_.framesPerPicture);
    fadeDirection_ = timing_.transition != SlideCut ? 1 : 0;
    if (timing_.transition != SlideCut) format.colorSpace = kColorRGB24;  // the fades blend RGB pictures
    groupSize_ = 1;
    for (const Task* next = GetNextTask(task); SameGroup(task, next); next = GetNextTask(next)) ++groupSize_;
    // A slideshow of 5 tasks at 3000 ms gets 15000 ms. The product is taken in 64 bits and capped,
    // since the field holds 32; a duration already set stays.
    if (timing_.framesPerPicture > 1 && task->duration == 0)
        task->duration = static_cast<int32_t>(std::min<int64_t>(int64_t(groupSize_) * settings.pictureMs, INT32_MAX));

    if (format.colorSpace == kColorBGR24) format.colorSpace = kColorRGB24;
    // Any layout but RGB needs the scaler even at the picture's own size, because decoded pictures
    // are R, G, B bytes. The chroma fit can change the size, so it has to come before frameSize is
    // computed.
    if (format.colorSpace != kColorRGB24) scale_ = true;
    FitToChromaSamples(format.colorSpace, &format.width, &format.height);
    if (format.width <= 0 || format.height <= 0) return Fail(std::string(task->source.str()) + " has no picture size");
    frameSize = GetFrameSize(format.width, format.height, format.colorSpace);
    pictureIndex_ = job->stackedSources;
    return LoadPicture(task);
}

SDL_Rect CImageSeqSource::DeliveredPart(const Task& task, const SDL_Surface& picture) const {
    SDL_Rect part{0, 0, 0, 0};
    if (!sourceAppliesFilters || !GetPrefInt("videofilter.crop.mode")) return part;
    CropRect crop, expand;
    const OutputPicture output{format.width, format.height, 0.0f, std::string()};
    // A crop that does not lie inside this picture (a slideshow's pictures differ) leaves it whole.
    if (ComputeCropExpand(task, output, crop, expand) && !crop.IsNone() && crop.x >= 0 && crop.y >= 0 &&
        crop.width > 0 && crop.height > 0 && crop.x + crop.width <= picture.w && crop.y + crop.height <= picture.h)
        part = SDL_Rect{static_cast<Sint16>(crop.x), static_cast<Sint16>(crop.y), static_cast<Uint16>(crop.width),
                        static_cast<Uint16>(crop.height)};
    return part;
}

// Needs format, frameSize, timing_ and fadeDirection_ to be set before the call. The old picture
// is dropped first, so after a failed decode picture_ is empty and ReadFrame returns -1.
bool CImageSeqSource::LoadPicture(Task* task) {
    picture_.reset();
    if (!task) return false;
    const std::string path = task->source.str();
    std::string why;
    std::string file = path;
    if (IsMpo(path)) {
        picture_ = SplitMpoFile(path, pictureIndex_, &why);
    } else {
        // Index 0 is the task's own file; from 1 on the numbered name is used. A postfix that
        // gives no name leaves file empty, which ends as "no such picture".
        if (pictureIndex_ >= 1) file = GetSequencePicturePath(path, pictureIndex_);
        picture_ = file.empty() ? nullptr : LoadPictureFile(file, &why);
    }
    if (!picture_) return Fail(file + " cannot be read as a picture: " + (why.empty() ? "no such picture" : why));
    frame_.assign(static_cast<size_t>(frameSize) + kFramePadding, 0);
    const SDL_Rect part = DeliveredPart(*task, *picture_);
    const int width = part.w ? part.w : picture_->w;
    const int height = part.h ? part.h : picture_->h;
    // A crop is converted even when it has exactly the frame's size: the plain copy starts at the
    // picture's top left corner, so a 640x480 part at 100,50 would come out as the wrong part.
    if (width != format.width || height != format.height || scale_ || part.w) {
        if (!ConvertPicture(part)) return false;
    } else {
        CopySurfaceToFrame(picture_.get(), frame_.data(), format.width, format.height);
    }
    if (fadeDirection_ != 0) fadeLevel_ = 1;
    return true;
}

// Fills frame_ from the picture or the given part. Where fades may follow it also replaces
// picture_ by one of the frame's size, since BlendFrame blits picture_ unscaled.
bool CImageSeqSource::ConvertPicture(const SDL_Rect& part) {
    SDL_Surface* picture = picture_.get();
    const bool cropped = part.w != 0;
    const int strides[3] = {picture->pitch, 0, 0};
    scaler_.Free();
    scaler_.SetSourceStrides(cropped ? part.w : picture->w, cropped ? part.h : picture->h, kColorRGB24, strides);
    scaler_.SetTarget(format.width, format.height, format.colorSpace);
    const bool rgb = format.colorSpace == kColorRGB24;
    if (!scaler_.Init(0, GetPrefInt("videofilter.scale.algorithm"))) {
        // The zoom writes RGB; a frame of another layout cannot be made from it.
        if (!rgb) return Fail("the picture cannot be converted to the job's picture format");
        SurfacePtr zoomed = ZoomPicture(picture, format.width, format.height, cropped ? &part : nullptr);
        if (!zoomed) return Fail(std::string("the picture cannot be zoomed: ") + SDL_GetError());
        CopySurfaceToFrame(zoomed.get(), frame_.data(), format.width, format.height);
        picture_ = std::move(zoomed);
        return true;
    }
    SDL_LockSurface(picture);
    // The first byte of the part: with x 10, y 20 and a pitch of 1920 it lies 20 * 1920 + 10 * 3 =
    // 38430 bytes in.
    const auto* pixels = static_cast<const uint8_t*>(picture->pixels) +
                         (cropped ? static_cast<ptrdiff_t>(part.y) * picture->pitch + part.x * 3 : 0);
    const bool converted = scaler_.Convert(pixels, frame_.data()) != nullptr;
    SDL_UnlockSurface(picture);
    if (!converted) return Fail("the picture cannot be converted to the job's picture format");
    if (rgb && timing_.framesPerPicture >= 2) {
        // The fades blit the picture: it becomes the converted one.
        SurfacePtr scaled = NewRgbSurface(format.width, format.height);
        if (!scaled) return Fail(std::string("no memory for the picture: ") + SDL_GetError());
        CopyFrameToSurface(frame_.data(), scaled.get(), format.width, format.height);
        picture_ = std::move(scaled);
    }
    return true;
}

// Blends at the current level, then moves the level for the next frame. With a fadeStep of 17 a
// fade in uses 1, 18, 35 and so on; after 15 frames the level is 256, and ReadFrame holds the
// picture from the 16th on.
void CImageSeqSource::BlendFrame(void* buffer) {
    if (!fadeSurface_) fadeSurface_ = NewRgbSurface(format.width, format.height);
    if (!fadeSurface_) {
        std::memcpy(buffer, frame_.data(), static_cast<size_t>(frameSize));
        return;
    }
    // Other fades start each frame from black. A cross-fade keeps the surface, which holds the
    // previous picture under the blends made so far.
    if (timing_.transition != SlideCrossFade) SDL_FillRect(fadeSurface_.get(), nullptr, 0);
    SDL_SetAlpha(picture_.get(), SDL_SRCALPHA, static_cast<Uint8>(std::clamp(fadeLevel_, 0, kFullAlpha)));
    SDL_BlitSurface(picture_.get(), nullptr, fadeSurface_.get(), nullptr);
    CopySurfaceToFrame(fadeSurface_.get(), static_cast<uint8_t*>(buffer), format.width, format.height);
    fadeLevel_ += timing_.fadeStep * fadeDirection_;
}

int CImageSeqSource::ReadFrame(void* buffer) {
    if (framesRead >= static_cast<uint32_t>(timing_.framesPerPicture) || !picture_) return -1;
    ++framesRead;
    const size_t bytes = static_cast<size_t>(frameSize);
    if (timing_.framesPerPicture == 1) {
        std::memcpy(buffer, frame_.data(), bytes);
    } else {
        // framesRead was already raised, so fadeStart counts frames from 1. A fade out starts at
        // full level and runs down. A cross-fade gets direction 1 at full level, which the next
        // test turns into a hold that saves this picture for the following one to fade over.
        if (static_cast<int32_t>(framesRead) == timing_.fadeStart) {
            fadeLevel_ = kFullAlpha;
            fadeDirection_ = timing_.transition == SlideCrossFade ? 1 : -1;
        }
        if (fadeDirection_ == 1 && fadeLevel_ >= kFullAlpha) {
            // Faded in: the picture itself is held, and a cross-fade starts from it.
            fadeDirection_ = 0;
            if (fadeSurface_) CopyFrameToSurface(frame_.data(), fadeSurface_.get(), format.width, format.height);
        }
        if (fadeDirection_ == 0) std::memcpy(buffer, frame_.data(), bytes);
        else if (fadeDirection_ == -1 && fadeLevel_ < 1) std::memset(buffer, 0, bytes);
        else BlendFrame(buffer);
    }
    // The next picture is loaded only after buffer is filled, because LoadPicture overwrites
    // frame_.
    if (framesRead >= static_cast<uint32_t>(timing_.framesPerPicture)) AdvanceToNextPicture();
    return frameSize;
}

// An early return leaves picture_ empty, which makes the next ReadFrame return -1. fadeSurface_
// stays, as a cross-fade needs the old picture under the new one.
void CImageSeqSource::AdvanceToNextPicture() {
    picture_.reset();
    scaler_.Free();
    if (!advance_ || !task_) return;
    Task* next = GetNextTask(task_);
    if (!SameGroup(task_, next)) return;
    task_ = next;
    framesRead = 0;
    // Has to be set before LoadPicture, which restarts fadeLevel_ only when a direction is set.
    fadeDirection_ = timing_.transition != SlideCut ? 1 : 0;
    // A slideshow cut short is not a finished one: the task fails with the picture's reason.
    if (!LoadPicture(task_)) FailRunningTask(jobTask_, TaskError::VideoSource);
}

bool CImageSeqSource::Probe(Task* task) {
    if (!task || !task->source) return false;
    const std::string path = task->source.str();
    const bool mpo = IsMpo(path);
    SetString(&task->container, mpo ? "MPO" : "JPEG");
    const bool described = !task->videoStreams.empty() && task->videoStreams.front().width > 0 &&
                           task->videoStreams.front().height > 0;
    std::vector<unsigned char> contents;
    const bool readWhole = !described || mpo;
    // Reading comes before the list is cleared, so a file that cannot be read keeps the
    // descriptions it had.
    if (readWhole && !ReadPictureFileContents(path, contents)) return false;
    // The file's own pictures replace what a general probe made of them.
    if (readWhole) task->videoStreams.clear();
    int number = 0;
    // Ends at the first number without a picture, so a gap in a series hides the pictures behind
    // it.
    for (;; ++number) {
        SurfacePtr picture;
        if (mpo) {
            picture = FindMpoPictureStart(contents.data(), contents.size(), number);
        } else if (number == 0) {
            if (!readWhole) continue;
            picture = LoadPictureBytes(contents.data(), contents.size());
        } else {
            const std::string numbered = GetSequencePicturePath(path, number);
            if (!numbered.empty()) picture = LoadPictureFile(numbered);
        }
        if (!picture) break;
        VideoStreamInfo info;
        info.id = number;
        info.width = picture->w;
        info.height = picture->h;
        info.pixelAspect = 1.0;
        const VideoStreamInfo& first = task->videoStreams.empty() ? info : task->videoStreams.front();
        if (first.height > 0) GetFraction(static_cast<double>(first.width) / first.height, info.darNum, info.darDen);
        info.codec = DupString("JPEG");
        task->videoStreams.push_back(std::move(info));
    }
    return number > 0;
}

bool ProbeImageSequence(Task* task) {
    CImageSeqSource source;
    return source.Probe(task);
}
