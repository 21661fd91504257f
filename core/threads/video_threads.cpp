// The video decode, video encode and heartbeat threads of a job.
#include "core/media/color_space.h"
#include "core/host/engine_host.h"
#include "core/threads/gpu_filter.h"
#include "core/host/host_event.h"
#include "core/job/job_thread_support.h"
#include "core/threads/job_threads.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "core/media/yuv4mpeg.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long the encode thread waits for the first frame before the pass fails.
constexpr int kFirstFrameWaitMs = 60000;
constexpr int kRetryReadMs = 50;
constexpr int kSpeedCapMs = 3000;
constexpr int kHeartbeatMs = 500;
constexpr int kGpuBacklogWaitMs = 100;
constexpr int kGpuDrainPollMs = 10;
// The lead in seconds from which one side holds back for the other.
constexpr double kSyncLeadSeconds = 3.0;

// 30000/1001 gives about 29.97. A zero denominator makes the numerator the whole rate, and a
// missing numerator gives 25, so later divisions by the rate never meet zero.
double FrameRateOf(const VideoFormat& format) {
    if (format.fpsNum <= 0) return 25.0;
    return format.fpsDen > 0 ? static_cast<double>(format.fpsNum) / format.fpsDen : format.fpsNum;
}

// The placement of the stacked sources in the composed picture.
struct Composition {
    int mode = 0;  // 0 none
    bool scaled = false;
    int partWidth = 0;
    int partHeight = 0;
    int64_t offsetFrames = 0;
    std::vector<std::pair<int, int>> insetPositions;  // mode 4, per further source
};

// The list begins with the main source and stops at count or at the end of the chain, so it can be
// shorter than count; callers go by its size.
std::vector<CVideoSource*> StackOf(CVideoSource& main, int count) {
    std::vector<CVideoSource*> sources{&main};
    for (CVideoSource* s = main.next.get(); s && static_cast<int>(sources.size()) < count; s = s->next.get())
        sources.push_back(s);
    return sources;
}

// "x,y,x,y..." percentages of the first source's size; missing pairs are 0,0.
std::vector<std::pair<int, int>> InsetPositions(const char* text, size_t count, const VideoFormat& first) {
    std::vector<int> numbers;
    for (const char* p = text ? text : ""; *p;) {
        numbers.push_back(static_cast<int>(ParseLeadingInt(p)));
        const char* comma = std::strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    std::vector<std::pair<int, int>> positions;
    // Text "10,20,50" for two sources over a 1920x1080 picture gives (192,216) and (960,0), the
    // missing last number counting as 0.
    for (size_t i = 0; i < count; ++i) {
        const int x = 2 * i < numbers.size() ? numbers[2 * i] : 0;
        const int y = 2 * i + 1 < numbers.size() ? numbers[2 * i + 1] : 0;
        positions.emplace_back(first.width * x / 100, first.height * y / 100);
    }
    return positions;
}

Composition PlanComposition(const TranscodeJob& job, const std::vector<CVideoSource*>& sources, double fps) {
    Composition plan;
    // With fewer than two sources the mode stays 0, and the decoder treats the job as having a
    // single source.
    if (job.stackMode <= 0 || job.stackCount <= 0 || sources.size() < 2) return plan;
    plan.mode = job.stackMode;
    // The preference is in milliseconds: 2000 at 25 fps is 50 frames.
    plan.offsetFrames = static_cast<int64_t>(GetPrefInt("overall.stack.offset") * fps / 1000.0);
    const int count = static_cast<int>(sources.size());
    const int width = job.format.width, height = job.format.height;
    plan.partWidth = width;
    plan.partHeight = height;
    // Mode 5 shows whole pictures in turn, so nothing is scaled for it. Mode 4 sets scaled again
    // below, whatever the preference says.
    plan.scaled = plan.mode != 5 && !GetPrefInt("overall.stack.expand");
    switch (plan.mode) {
        // The parts share the width evenly: three sources in a 1920 wide picture get 640 each.
        // Mode 2 does the same with the height, and mode 3 uses quarters.
        case 1: plan.partWidth = width / count; break;
        case 2: plan.partHeight = height / count; break;
        case 3:
            plan.partWidth = width / 2;
            plan.partHeight = height / 2;
            break;
        case 4: {
            const double ratio = ParseLeadingDouble(GetPrefString("overall.stack.ratio")) / 100.0;
            // Clearing the lowest bit rounds down to an even size: 25 percent of 854 is 213, which
            // becomes 212.
            plan.partWidth = static_cast<int>(width * ratio) & ~1;
            plan.partHeight = static_cast<int>(height * ratio) & ~1;
            plan.scaled = true;
            plan.insetPositions = InsetPositions(GetPrefString("overall.stack.pos"), sources.size() - 1,
                                                 sources[0]->format);
            break;
        }
        default: break;
    }
    return plan;
}

// Fills the job's frame ring. Run calls SetUp once, drops the skipped frames, then for each free
// slot gets a picture from ProduceFrame or StepThroughGpu, publishes it, previews it and may wait
// for the audio. Each way out passes through End. The ring and the main source are held by
// reference and must outlive the object.
class VideoDecoder {
public:
    explicit VideoDecoder(TranscodeJob& job)
        : job_(job), task_(job.task), ring_(*job.frameRing), main_(*job.videoSource), log_("VideoDecodeThread") {}

    int Run();

private:
    bool SetUp();
    void DropLeadingFrames(int count);
    // One frame of the picture into the slot: > 0 done, 0 nothing yet, < 0 end.
    int ProduceFrame(uint8_t* slot);
    int ReadPart(CVideoSource& source, uint8_t* slot, int x, int y, bool scaled);
    enum class GpuStep { Published, Again, End };
    // One step through the GPU filter: an output into the slot, or one more source frame into the filter.
    GpuStep StepThroughGpu(uint8_t* slot);
    void Preview(const uint8_t* slot);
    void HoldForAudio();
    void End();

    TranscodeJob& job_;
    Task* task_;
    FrameRing& ring_;
    CVideoSource& main_;
    Logger log_;
    std::vector<CVideoSource*> sources_;
    Composition plan_;
    // Scales the insets of mode 4; the other scaled modes use the job's own scaler.
    Scaler insetScaler_;
    bool convert_ = false;
    std::vector<uint8_t> buffer_;  // a source frame read before it is converted
    double fps_ = 25.0;
    int64_t number_ = 0;  // the frame number, from "overall.decoding.framesToSkip"
    int64_t end_ = 0;     // frames are produced while their number is below it; 0 no limit
    // Pictures published so far, from 0. It leaves out the skip count, and with the GPU filter it
    // counts outputs where number_ counts inputs.
    int64_t produced_ = 0;
    int previewMode_ = 0;
    int previewInterval_ = 0;
    // Starts at a value no real tick has, so the first picture is sent at once.
    int64_t previewTick_ = -1;
    int remoteEvery_ = 0;
    GpuFilterSession gpu_;
    GpuFilter* filter_ = nullptr;  // null: no GPU filter
    bool inputEnded_ = false;
    int64_t gpuOutputs_ = 0;
};

bool VideoDecoder::SetUp() {
    fps_ = FrameRateOf(main_.format);
    const int skip = GetPrefInt("overall.decoding.framesToSkip");
    // A duration takes precedence over this count. With 100 frames to skip, 10000 ms at 25 fps
    // sets end_ to 100 + 250 = 350; with neither given, end_ stays 0.
    const int toEncode = GetPrefInt("overall.decoding.framesToEncode");
    number_ = skip;
    // Frame numbers start at the skip count, so the end is counted from there too.
    if (job_.duration > 0)
        end_ = skip + static_cast<int64_t>(job_.duration * fps_ / 1000.0);
    else if (toEncode > 0)
        end_ = skip + toEncode;

    sources_ = job_.stackMode > 0 && job_.stackCount > 0 ? StackOf(main_, job_.stackCount)
                                                          : std::vector<CVideoSource*>{&main_};
    plan_ = PlanComposition(job_, sources_, fps_);
    const int algorithm = GetPrefInt("videofilter.scale.algorithm");
    const VideoFormat& src = main_.format;
    if (job_.videoApplicator == 3) {
        const uint32_t flags = GpuFilterFlagsFor(job_, src);
        // When the filter does not start, filter_ stays null and the job goes on with the
        // composition or the conversion below.
        if (flags && gpu_.Start(flags, src, job_.format.width, job_.format.height)) filter_ = gpu_.filter();
    }
    if (filter_) {
        // The filter is fed from the main source alone, so the stack plan is cleared to keep the
        // later steps from following it.
        plan_ = Composition{};
    } else if (plan_.mode) {
        if (plan_.scaled) {
            // The stride is that of the whole picture, not of the part, so each scaled row lands
            // below the last one: a 640 pixel part in a 1920 wide picture still advances 5760
            // bytes per row.
            const int strides[3] = {job_.format.width * 3, 0, 0};
            Scaler& scaler = plan_.mode == 4 ? insetScaler_ : job_.scaler;
            scaler.SetSource(src.width, src.height, src.colorSpace);
            scaler.SetTargetStrides(plan_.partWidth, plan_.partHeight, kColorRGB24, strides);
            if (!scaler.Init(0, algorithm)) return false;
            job_.scaleFrames = true;
        }
    } else {
        const bool sizeDiffers = src.width != job_.format.width || src.height != job_.format.height;
        // A size difference alone leads to conversion only with applicator 2. Otherwise frames
        // pass at their own size, and the check below decides whether they fit.
        convert_ = src.colorSpace != job_.format.colorSpace || (job_.videoApplicator == 2 && sizeDiffers);
        if (convert_) {
            job_.scaler.SetSource(src.width, src.height, src.colorSpace);
            job_.scaler.SetTarget(job_.format.width, job_.format.height, job_.format.colorSpace);
            if (!job_.scaler.Init(0, algorithm)) return false;
            job_.scaleFrames = true;
        }
    }
    // What goes into a slot must fit it: a source frame read straight into a smaller slot would overrun it.
    const VideoFormat& out = job_.format;
    // Filtered frames are measured at the output size in the source's colour space, stacks in the
    // output format, and unconverted frames by the source's own size. A size of zero or less is
    // refused as well.
    const int32_t produced = filter_      ? GetFrameSize(out.width, out.height, src.colorSpace)
                             : plan_.mode ? GetFrameSize(out.width, out.height, out.colorSpace)
                             : convert_   ? job_.scaler.TargetFrameSize()
                                          : main_.frameSize;
    if (produced <= 0 || produced > ring_.frameSize) return false;
    buffer_.resize(static_cast<size_t>(std::max(main_.frameSize, 0) + kFramePadding));

    previewMode_ = GetPrefInt("overall.preview.mode");
    previewInterval_ = GetPrefInt("overall.preview.interval");
    remoteEvery_ = GetPrefInt("overall.preview.remote");
    job_.previewColorSpace = job_.format.colorSpace;
    job_.previewWidth = job_.format.width;
    job_.previewHeight = job_.format.height;
    job_.previewFrameBytes = ring_.frameSize;
    if (remoteEvery_ > 0) {
        // The remote preview picture is created, updated and cleared under the job's mutex, in
        // SetUp, Preview and End.
        std::lock_guard<std::recursive_mutex> lock(job_.mutex);
        job_.previewFrame.assign(static_cast<size_t>(ring_.frameSize), 0);
    }
    return true;
}

// Reads and discards the same number of frames from every stacked source, so they stay aligned
// with each other. An empty read is tried again and not counted, and a source that ends is left
// there while the next one goes on.
void VideoDecoder::DropLeadingFrames(int count) {
    for (CVideoSource* source : sources_) {
        // A stacked source can have larger frames than the main one, so the shared buffer grows
        // before its first read.
        if (static_cast<size_t>(source->frameSize) + kFramePadding > buffer_.size())
            buffer_.resize(static_cast<size_t>(source->frameSize) + kFramePadding);
        for (int i = 0; i < count && TaskRunning(task_);) {
            const int got = source->ReadFrame(buffer_.data());
            if (got < 0) break;
            if (got == 0) {
                SleepWhileRunning(task_, kRetryReadMs);
                continue;
            }
            ++i;
        }
    }
}

int VideoDecoder::ReadPart(CVideoSource& source, uint8_t* slot, int x, int y, bool scaled) {
    // An unscaled source places its picture at x, y by itself; a scaled one is read into buffer_
    // first and converted from there.
    if (!scaled) return source.ReadFrameInto(slot, job_.format, x, y);
    const int got = source.ReadFrame(buffer_.data());
    if (got <= 0) return got;
    Scaler& scaler = plan_.mode == 4 ? insetScaler_ : job_.scaler;
    // Three bytes per RGB24 pixel: x 960 and y 540 in a 1920 wide picture start at byte (540 *
    // 1920 + 960) * 3 = 3113280.
    uint8_t* at = slot + (static_cast<size_t>(y) * job_.format.width + x) * 3;
    // A failed conversion is returned as -1, which Run treats like the end of the source.
    return scaler.Convert(buffer_.data(), at) ? got : -1;
}

int VideoDecoder::ProduceFrame(uint8_t* slot) {
    if (!plan_.mode) {
        // With nothing to convert, the source writes straight into the slot, whose size SetUp has
        // checked; this saves a copy.
        if (!convert_) return main_.ReadFrame(slot);
        const int got = main_.ReadFrame(buffer_.data());
        if (got > 0 && !job_.scaler.Convert(buffer_.data(), slot)) return -1;
        return got;
    }
    // number_ starts at the skip count, so skipped frames use up the offset: with 40 skipped and
    // an offset of 50, the other sources join after 10 pictures.
    const bool offsetReached = number_ >= plan_.offsetFrames;
    int result = 0;
    switch (plan_.mode) {
        case 1:
        case 2:
        case 3: {
            int x = 0, y = 0;
            for (size_t i = 0; i < sources_.size(); ++i) {
                // Until the offset is reached the further sources are not read, so they keep their
                // place and start from there. Mode 3 shows its sources from the first picture.
                if (i > 0 && !offsetReached && plan_.mode != 3) break;
                if (plan_.mode == 3) {
                    // Sources 0 and 1 fill the upper row, 2 and 3 the lower one.
                    x = static_cast<int>(i % 2) * plan_.partWidth;
                    y = static_cast<int>(i / 2) * plan_.partHeight;
                }
                result = ReadPart(*sources_[i], slot, x, y, plan_.scaled);
                // A negative result from any part is returned at once, so the first source to end
                // ends the whole stack.
                if (result <= 0) return result;
                if (plan_.mode == 1) x += plan_.partWidth;
                if (plan_.mode == 2) y += plan_.partHeight;
            }
            return result;
        }
        case 4:
            result = main_.ReadFrameInto(slot, job_.format, 0, 0);
            if (result <= 0 || !offsetReached) return result;
            for (size_t i = 1; i < sources_.size(); ++i) {
                const auto [x, y] = plan_.insetPositions[i - 1];
                // An inset that would cross the right edge is moved back inside: 480 wide in a
                // 1920 picture, its x is at most 1440. The clamp needs an inset no larger than the
                // picture.
                const int px = std::clamp(x, 0, job_.format.width - plan_.partWidth);
                const int py = std::clamp(y, 0, job_.format.height - plan_.partHeight);
                result = ReadPart(*sources_[i], slot, px, py, true);
                if (result <= 0) return result;
            }
            return result;
        case 5:
            // Before the offset the main source fills the odd frames as well.
            if (produced_ % 2 == 1 && offsetReached) return sources_[1]->ReadFrameInto(slot, job_.format, 0, 0);
            return main_.ReadFrameInto(slot, job_.format, 0, 0);
        default: return -1;
    }
}

// Each call does one thing. A finished output is taken before new input is given, so the filter
// keeps draining while the source is slow or has ended. Again means that nothing was published, so
// Run comes round once more for a free slot.
VideoDecoder::GpuStep VideoDecoder::StepThroughGpu(uint8_t* slot) {
    if (!filter_->IsAlive(0, 0)) return GpuStep::End;
    if (filter_->OutputReady(0, 0)) {
        filter_->GetOutput(0, 0, slot);
        ++gpuOutputs_;
        return GpuStep::Published;
    }
    // The last submit has been made, so what remains is to collect outputs until IsAlive returns
    // zero.
    if (inputEnded_) {
        SleepWhileRunning(task_, kGpuDrainPollMs);
        return GpuStep::Again;
    }
    const int64_t pixels = static_cast<int64_t>(main_.format.width) * main_.format.height;
    // Holds back new input once number_ is too far ahead of the outputs. With cacheBytes at
    // 536870912 and a 1920x1080 source, the limit is 268435456 / 2073600 = 129.
    if (pixels > 0 && number_ - gpuOutputs_ > static_cast<int64_t>(ring_.cacheBytes / 2) / pixels) {
        log_.Write("Waiting for GPU results");
        SleepWhileRunning(task_, kGpuBacklogWaitMs);
        return GpuStep::Again;
    }
    // At the frame limit nothing more is read, and the filter gets a submit that carries just the
    // end flag, as it does when the source ends.
    bool last = end_ > 1 && number_ >= end_;
    if (!last) {
        const int got = main_.ReadFrame(filter_->GetInputBuffer(0, 0));
        if (got == 0) {
            SleepWhileRunning(task_, kRetryReadMs);
            return GpuStep::Again;
        }
        last = got < 0;
    }
    if (!filter_->Submit(0, 0, last)) {
        SetTaskState(task_, TaskState::Error);
        log_.Log("Video filter error processing frame #" + FormatInt(number_));
        // Run answers End by writing the end mark, so the encode thread is not left waiting for a
        // frame.
        return GpuStep::End;
    }
    inputEnded_ = last;
    // The final submit brings no picture, so it does not count.
    if (!last) ++number_;
    return GpuStep::Again;
}

// Runs after the slot was published. Reading it is still possible because this thread is the one
// that fills slots, and it does not go on to the next before returning.
void VideoDecoder::Preview(const uint8_t* slot) {
    if (previewMode_ != 0 && job_.index == 0) {
        bool send = previewInterval_ <= 0;
        if (!send) {
            // Time is cut into ticks of the interval: at 1000 ms, times 5200 and 5900 are both
            // tick 5 and send one picture, and 6000 sends the next.
            const int64_t tick = GetTime() / previewInterval_;
            send = tick != previewTick_;
            previewTick_ = tick;
        }
        if (send) {
            PreviewFrameInfo info{static_cast<int32_t>(produced_), job_.format.colorSpace, job_.format.width,
                                  job_.format.height, ring_.frameSize, slot};
            SendHostEvent(HostEvent::PreviewFrame, HostArg(&info), HostArg(task_));
        }
    }
    if (remoteEvery_ > 0 && number_ % remoteEvery_ == 0) {
        std::lock_guard<std::recursive_mutex> lock(job_.mutex);
        if (job_.previewFrame.size() >= static_cast<size_t>(ring_.frameSize))
            std::memcpy(job_.previewFrame.data(), slot, static_cast<size_t>(ring_.frameSize));
    }
}

void VideoDecoder::HoldForAudio() {
    AudioRing* audio = job_.audioRing.get();
    if (!audio || !audio->syncActive) return;
    const auto decoded = [this] { return static_cast<double>(produced_) / fps_; };
    const auto audioAt = [this] { return static_cast<double>(LoadShared(task_->audioProgress.position)); };
    // Waiting starts above a lead of 3 seconds, but the condition handed on stays true until the
    // audio has drawn level. With audio at 10 s, picture 326 at 25 fps (13.04 s) starts a wait,
    // and the gap prevents a short stop at every frame.
    if (decoded() - audioAt() <= kSyncLeadSeconds) return;
    HoldForOtherSide(task_, audio->syncActive, ring_.videoWaiting, GetPrefInt("overall.video.timeout"),
                     [&] { return decoded() > audioAt(); }, log_);
}

void VideoDecoder::End() {
    // Set before the event, so an encode thread woken by it already finds the stream ended.
    ring_.endOfStream = true;
    ring_.frameReady.Set();
    ring_.syncActive = false;
    job_.scaleFrames = false;
    // This destroys the filter object, so the plain pointer to it is cleared right after.
    gpu_.End();
    filter_ = nullptr;
    main_.StopCapture();
    std::lock_guard<std::recursive_mutex> lock(job_.mutex);
    job_.previewFrame.clear();
    job_.previewFrame.shrink_to_fit();
}

int VideoDecoder::Run() {
    if (!SetUp()) {
        log_.Write("The source's frames do not fit the output format");
        FailRunningTask(task_, TaskError::VideoSource);
        // Even a failed start must mark the stream as ended, or the encode thread would sit out
        // its wait for a first frame.
        End();
        return -1;
    }
    if (number_ > 1) DropLeadingFrames(static_cast<int>(number_ - 1));
    const int timeout = GetPrefInt("overall.video.timeout");
    const auto encoderDone = [this] { return ring_.encoderDone.load(); };
    for (;;) {
        if (!WaitWhilePaused(task_, nullptr)) break;
        // Publishing a frame is what uses up the slot, so a pass that got nothing returns here and
        // can fill the same one.
        const bool free = WaitRingOrAsk(
            job_, RingSide::VideoDecode, timeout, [this](int ms) { return ring_.WaitSlotFree(ms); }, encoderDone,
            nullptr);
        if (!free) {
            // The encoder is blamed only while the task is still encoding, so a task that was
            // stopped does not end with an error.
            if (LoadTaskState(task_) == TaskState::Encoding) SetTaskError(TaskError::VideoEncoder, task_);
            log_.Write("Video buffer overflow, encoding thread blocked, decoding thread to exit.");
            break;
        }
        uint8_t* slot = ring_.WriteSlot();
        if (filter_) {
            const GpuStep step = StepThroughGpu(slot);
            if (step == GpuStep::Again) continue;
            if (step == GpuStep::End) {
                ring_.WriteEndMark(timeout);
                break;
            }
            ring_.PublishFrame();
            Preview(slot);
            ++produced_;
            HoldForAudio();
            continue;
        }
        if (end_ > 1 && number_ >= end_) {
            ring_.WriteEndMark(timeout);
            break;
        }
        const int got = ProduceFrame(slot);
        if (got == 0) {
            SleepWhileRunning(task_, kRetryReadMs);
            continue;
        }
        if (got < 0) {
            // The mark is queued behind the frames already published, so the encode thread writes
            // those before it leaves. The wait for room is bounded by the time-out.
            ring_.WriteEndMark(timeout);
            break;
        }
        ring_.PublishFrame();
        Preview(slot);
        ++produced_;
        ++number_;
        HoldForAudio();
    }
    End();
    return 0;
}

// Empties the job's frame ring into its chain of encoders. Run waits for the first frame, writes a
// stream header if the framing asks for one, then passes on frame after frame until the end mark,
// a blocked ring or a failing encoder. Finish follows on every one of these ways out.
class VideoEncoder {
public:
    explicit VideoEncoder(TranscodeJob& job)
        : job_(job), task_(job.task), ring_(*job.frameRing), log_("VideoEncodeThread") {}
    int Run();

private:
    // Writes the bytes to every encoder of the chain; false when one fails.
    bool WriteToChain(const void* data, int length, int* lastWritten);
    void CountFrameSent();
    // One slice of a wait for the decoder: the encode side is alive, not stuck in an encoder.
    bool WaitFrameSlice(int ms);
    void Finish();

    TranscodeJob& job_;
    Task* task_;
    FrameRing& ring_;
    Logger log_;
};

bool VideoEncoder::WriteToChain(const void* data, int length, int* lastWritten) {
    for (CVideoEncoder* encoder = job_.videoEncoder; encoder; encoder = encoder->chained.get()) {
        int done = 0;
        // An encoder may take part of the data, so the rest is offered again; a result of 0 or
        // less is a failure. Encoders further down the chain then do not get this data.
        while (done < length) {
            const int n = encoder->WriteVideo(static_cast<const uint8_t*>(data) + done, length - done);
            if (n <= 0) return false;
            done += n;
        }
        if (lastWritten) *lastWritten = done;
    }
    return true;
}

void VideoEncoder::CountFrameSent() {
    for (CVideoEncoder* encoder = job_.videoEncoder; encoder; encoder = encoder->chained.get()) ++encoder->framesSent;
}

bool VideoEncoder::WaitFrameSlice(int ms) {
    ring_.heartbeat = static_cast<uint64_t>(GetTime());
    return ring_.WaitFrameReady(ms);
}

void VideoEncoder::Finish() {
    // Set first, so a decode thread waiting for a free slot learns that none will come, even while
    // the encoders are still being finished.
    ring_.encoderDone = true;
    std::lock_guard<std::recursive_mutex> lock(job_.mutex);
    if (job_.videoEncoder) job_.videoEncoder->Finish(0);
}

int VideoEncoder::Run() {
    const double fps = FrameRateOf(job_.videoSource ? job_.videoSource->format : job_.format);
    const auto decoderEnded = [this] { return ring_.endOfStream.load(); };
    if (!WaitWhileRunning(task_, kFirstFrameWaitMs, [this](int ms) { return WaitFrameSlice(ms); }, decoderEnded)) {
        // Nothing came from the source: the pass has failed, it must not count as done.
        if (TaskRunning(task_)) log_.Write("No frame arrived from the video source");
        FailRunningTask(task_, TaskError::VideoSource);
        Finish();
        return -1;
    }
    GetEngineHost().encodingSpeed = GetPrefFloat("overall.generic.encodingSpeed");
    const bool y4m = job_.videoEncoder->framing == kFramingY4m;
    // This framing needs one header for the stream and a marker ahead of each frame in the loop
    // below.
    if (y4m) {
        const std::string header = FormatY4mHeader(job_.format, GetPrefInt("videofilter.deint.mode"));
        SendHostEvent(HostEvent::ConsoleText, HostArg(header.c_str()));
        if (!WriteToChain(header.data(), static_cast<int>(header.size()), nullptr)) {
            log_.Write("The video encoder did not take the stream header");
            FailRunningTask(task_, TaskError::VideoEncoder);
            Finish();
            return -1;
        }
    }
    ring_.syncActive = job_.separateAudio && job_.audioSourceType != AudioSourceDefault;
    // A later split part keeps the start time already stored, so the speed limit and the elapsed
    // time run on from it.
    if (!LaterSplitPart()) std::atomic_ref<int64_t>(task_->startTime).store(GetTime());
    const int timeout = GetPrefInt("overall.video.timeout");
    VideoProgress& progress = task_->videoProgress;
    while (TaskRunning(task_)) {
        const bool ready = WaitRingOrAsk(
            job_, RingSide::VideoEncode, timeout, [this](int ms) { return WaitFrameSlice(ms); }, decoderEnded,
            [this] { return ring_.videoWaiting.load(); });
        if (!ready) {
            if (LoadTaskState(task_) == TaskState::Encoding) SetTaskError(TaskError::VideoSource, task_);
            log_.Write("Video buffer underflow, decoding thread blocked, encoding thread to exit.");
            break;
        }
        // Tested before anything is read from the slot, because an end mark holds no picture to
        // encode.
        if (ring_.AtEndMark()) {
            ring_.ReleaseEndMark();
            break;
        }
        // Receives the byte count of the frame alone, as the marker is written with a null
        // pointer; for a chain it is that of the last encoder.
        int written = 0;
        if ((y4m && !WriteToChain(kY4mFrameMarker.data(), static_cast<int>(kY4mFrameMarker.size()), nullptr)) ||
            !WriteToChain(ring_.ReadSlot(), ring_.frameSize, &written)) {
            if (TaskRunning(task_)) log_.Write("The video encoder stopped taking frames");
            FailRunningTask(task_, TaskError::VideoEncoder);
            break;
        }
        // Released once the whole chain has taken the frame, since the decoder may overwrite the
        // slot from here on.
        ring_.ReleaseFrame();
        CountFrameSent();
        ring_.heartbeat = static_cast<uint64_t>(GetTime());
        std::atomic_ref<int32_t>(progress.frames).fetch_add(1);
        // Rounds to the nearest KB: 3110400 bytes count as 3038, and a frame below 512 bytes adds
        // nothing.
        progress.videoData += static_cast<uint32_t>((written + 512) / 1024);
        // The position is in seconds of video, from the frames sent: 250 at 25 fps is 10.
        StoreShared(progress.position, static_cast<float>(progress.frames / fps));
        HoldToSpeed(task_, std::atomic_ref<int64_t>(task_->startTime).load(), progress.frames / fps, kSpeedCapMs);
    }
    task_->benchElapsed = static_cast<int32_t>(GetTime() - std::atomic_ref<int64_t>(task_->startTime).load());
    Finish();
    return 0;
}

}  // namespace

int VideoDecodeThread(TranscodeJob* job) {
    // The checks come before the decoder is built, because its constructor dereferences the ring
    // and the source.
    if (!job || !job->task || !job->frameRing || !job->videoSource) return -1;
    return VideoDecoder(*job).Run();
}

int VideoEncodeThread(TranscodeJob* job) {
    if (!job || !job->task || !job->frameRing || !job->videoEncoder) return -1;
    return VideoEncoder(*job).Run();
}

// Writes the same heartbeat field as the encode thread, so the stamp stays fresh while either of
// them moves. It ends when the encoder has no process or WaitStarted returns false.
void HeartbeatThread(TranscodeJob* job) {
    if (!job || !job->frameRing || !job->videoEncoder || !job->task) return;
    FrameRing& ring = *job->frameRing;
    ring.heartbeat = 0;
    VideoProgress* statistics = &job->task->videoProgress;
    int64_t last = GetTime();
    // An encoder without a child of its own has no console to pump, and nothing that would end the pump.
    while (job->videoEncoder->GetProcessId() > 0 && job->videoEncoder->WaitStarted(statistics)) {
        const int64_t now = GetTime();
        ring.heartbeat = static_cast<uint64_t>(now);
        // The time the pass has already used is taken off the sleep: after 120 ms in WaitStarted
        // it sleeps 380 ms, and after 500 ms or more not at all.
        const int64_t left = kHeartbeatMs - (now - last);
        if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
        last = GetTime();
    }
}
