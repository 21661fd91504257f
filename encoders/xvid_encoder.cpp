/*
 * Encodes inside this process by calling the xvidcore library, with no child program. Open loads
 * the library, sets up rate control and creates the encoder; Launch then opens the output file,
 * WriteVideo compresses one picture per call, Finish draws out the delayed frames and Close
 * releases everything. The records given to the library point into members of the object, such as
 * plugins_, zone_ and passLogName_, so these must stay in place while it uses them. A pause is
 * only a flag, which ResumeProcess sets and WriteVideo polls.
 */
#include "encoders/xvid_encoder.h"

#include "core/host/engine_host.h"
#include "core/job/job_thread_support.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "encoders/xvid_settings.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kPauseLookMs = 100;
constexpr int kHeartbeatMs = 500;
// xvidcore holds back at most its B-frames and one more; the flush ends
// long before this when the library reports nothing left.
constexpr int kFlushBound = 64;

// Gives null for a name the library does not export, so callers have to test the result before
// calling it.
template <typename Entry>
Entry Lookup(const CDllModule& library, const char* name) {
    return reinterpret_cast<Entry>(library.GetProc(name));
}

// The SSE3 build is chosen only when the preference asks for it and the processor has both SSE3
// and SSSE3.
const char* LibraryPath() {
    const CpuInfo& cpu = GetEngineHost().cpu;
    const bool sse3 = GetPrefInt("videoenc.xvid.useSSE3") && cpu.sse3 && cpu.ssse3;
    return GetPrefString(sse3 ? "videoenc.xvid.path_sse3" : "videoenc.xvid.path");
}

}  // namespace

CXvid::CXvid() {
    // No console: without a child the job's heartbeat would end at once, and
    // a pass without sound of its own ends when its heartbeat does.
    flags = VideoEncVideoOnly | VideoEncReportsBitrate | VideoEncNoConsole;
    extension = "m4v";
}

CXvid::~CXvid() { Close(); }

// Returns false so that a caller can log and fail in one statement.
bool CXvid::Fail(const std::string& why) {
    log.Log(why);
    return false;
}

// Each success must be paired with freeing the library and clearing libraryLoaded_, as
// GetVersionInfo and Close do; until then a second load is refused.
bool CXvid::LoadLibrary() {
    if (libraryLoaded_) return Fail("The xvidcore library is loaded already: the encoder was not closed");
    const char* path = LibraryPath();
    if (!library_.Load(path)) {
        log.LogMessageFormat("ERROR_LIBRARY", path);
        return false;
    }
    encore_ = Lookup<XvidEncoreFunction>(library_, "xvid_encore");
    global_ = Lookup<XvidGlobalFunction>(library_, "xvid_global");
    if (!encore_ || !global_) {
        log.LogMessageFormat("INCORRECT_VERSION", path);
        // libraryLoaded_ is still false here, so a later attempt is allowed.
        library_.Free();
        return false;
    }
    libraryLoaded_ = true;
    return true;
}

// Loads the library just for the question and frees it again. Between Open and Close it therefore
// yields an empty text, because the load is refused.
std::string CXvid::GetVersionInfo(Task*) {
    if (!LoadLibrary()) return std::string();
    XvidGlobalInfoRecord info{};
    // xvidcore checks the version field of a record before using it, so it has to be filled in
    // first, here as in the records below.
    info.version = kXvidVersion;
    std::string text;
    if (global_(nullptr, XvidOpInfo, &info, nullptr) >= 0) text = XvidVersionText(info);
    library_.Free();
    libraryLoaded_ = false;
    return text;
}

// There is no command line: the expanded destination name is what Launch receives as its command.
bool CXvid::Prepare(TranscodeJob*) {
    commandTemplate = "$(DestFile)";
    return true;
}

// Adds the rate control plugins to plugins_ and, for fixed quality, a zone to create_. Open must
// have cleared both beforehand, and must not fill in the plugin pointer until this has run.
void CXvid::SetRateControl(TranscodeJob& job) {
    if (job.passes == 1) {
        singlePass_ = {};
        singlePass_.version = kXvidVersion;
        // Fixed quality is one zone starting at frame 0 with a constant quantiser; the bitrate
        // then stays unset. Otherwise kbit/s become bit/s: 1500 gives 1500000.
        if (GetPrefInt("overall.video.mode") == 1) {
            const XvidFraction quantiser = XvidQualityQuantiser(GetPrefInt("overall.video.quality"));
            zone_ = {0, kXvidZoneFixedQuantiser, quantiser.increment, quantiser.base};
            create_.zoneCount = 1;
            create_.zones = &zone_;
        } else {
            singlePass_.bitrate = job.videoBitrate * 1000;
        }
        plugins_.push_back({Lookup<XvidPluginFunction>(library_, "xvid_plugin_single"), &singlePass_});
    }
    // A one-pass job goes on as well: as its pass is 1, it gets the first-pass plugin beside the
    // single-pass one and also writes statistics.
    if (job.passes != 2 && job.passes != 1) return;
    // Kept in a member because the plugin records hold a pointer to its characters, not a copy.
    passLogName_ = ExpandVariables(&job, "$(PassLogFile)", job.task);
    if (job.pass == 2) {
        const XvidProfile& profile = XvidProfileRow(GetPrefInt("videoenc.xvid.profile"));
        secondPass_ = {};
        secondPass_.version = kXvidVersion;
        secondPass_.bitrate = job.videoBitrate * 1000;
        secondPass_.fileName = passLogName_.data();
        secondPass_.keyframeBoost = GetPrefInt("videoenc.xvid.keyframe_boost");
        secondPass_.curveCompressionHigh = GetPrefInt("videoenc.xvid.vbr_curve_high");
        secondPass_.curveCompressionLow = GetPrefInt("videoenc.xvid.vbr_curve_low");
        secondPass_.overflowControlStrength = GetPrefInt("videoenc.xvid.overflow_control_strength");
        secondPass_.maxOverflowImprovement = GetPrefInt("videoenc.xvid.overflow_improvement");
        secondPass_.maxOverflowDegradation = GetPrefInt("videoenc.xvid.overflow_degradation");
        secondPass_.keyframeReduction = GetPrefInt("videoenc.xvid.kfreduction");
        secondPass_.keyframeThreshold = GetPrefInt("videoenc.xvid.kfthreshold");
        secondPass_.containerFrameOverhead = GetPrefInt("videoenc.xvid.container_overhead");
        secondPass_.vbvSize = profile.vbvSize;
        // The buffer starts three quarters full: a size of 400000 gives 300000.
        secondPass_.vbvInitial = profile.vbvSize * 3 / 4;
        secondPass_.vbvMaxRate = profile.maxBitrate;
        secondPass_.vbvPeakRate = profile.peakBitrate * 3;
        plugins_.push_back({Lookup<XvidPluginFunction>(library_, "xvid_plugin_2pass2"), &secondPass_});
    } else if (job.pass == 1) {
        firstPass_ = {kXvidVersion, passLogName_.data()};
        plugins_.push_back({Lookup<XvidPluginFunction>(library_, "xvid_plugin_2pass1"), &firstPass_});
    }
}

// Fills in what stays the same from frame to frame; WriteVideo later sets just the picture
// pointer. Open calls it once the encoder exists.
void CXvid::SetFrameRecord(const TranscodeJob& job) {
    const VideoFormat& format = videoFormat ? *videoFormat : job.format;
    frame_ = {};
    frame_.version = kXvidVersion;
    const XvidInputLayout input = XvidInputFor(format.colorSpace, format.width);
    frame_.input.colorSpace = input.colorSpace;
    frame_.input.stride[0] = input.stride;
    // Room for twice the raw picture, since a compressed frame can come out larger than its
    // source: 622080 raw bytes give a buffer of 1244160.
    bitstream_.assign(static_cast<size_t>(GetFrameSize(format.width, format.height, format.colorSpace)) * 2, 0);
    frame_.bitstream = bitstream_.data();
    frame_.length = -1;
    frame_.volFlags = XvidVolFlags(format.fieldOrder);
    frame_.pixelAspect = kXvidPixelAspectGiven;
    // A ratio with a zero term is no valid aspect in the stream: one the source does not give is square.
    const bool aspectGiven = format.aspectNum > 0 && format.aspectDen > 0;
    frame_.pixelAspectWidth = aspectGiven ? format.aspectNum : 1;
    frame_.pixelAspectHeight = aspectGiven ? format.aspectDen : 1;
    frame_.vopFlags = XvidVopFlags();
    frame_.motionFlags = XvidMotionFlags(frame_.vopFlags, job.pass == job.passes);
}

// After a failure beyond LoadLibrary the library stays loaded, so Close has to run before another
// Open.
bool CXvid::Open(TranscodeJob* job) {
    job_ = job;
    framesSent = 0;
    if (!job || !LoadLibrary()) return false;
    const VideoFormat& format = videoFormat ? *videoFormat : job->format;

    // Global set-up has to precede creating an encoder. With the asm preference off, the library
    // is held to its plain code.
    XvidGlobalInit init{kXvidVersion, GetPrefInt("videoenc.xvid.asm") ? 0u : kXvidCpuForcePlain, 0};
    global_(nullptr, XvidOpInit, &init, nullptr);

    const XvidProfile& profile = XvidProfileRow(GetPrefInt("videoenc.xvid.profile"));
    create_ = {};
    create_.version = kXvidVersion;
    create_.profile = profile.code;
    create_.width = format.width;
    create_.height = format.height;
    plugins_.clear();
    SetRateControl(*job);
    if (GetPrefInt("videoenc.xvid.lumimask"))
        plugins_.push_back({Lookup<XvidPluginFunction>(library_, "xvid_plugin_lumimasking"), nullptr});
    // Lookups were stored unchecked, so a missing plugin is caught here, before xvidcore could
    // call through a null pointer.
    for (const XvidPlugin& plugin : plugins_)
        if (!plugin.function) {
            log.LogMessageFormat("INCORRECT_VERSION", LibraryPath());
            return false;
        }
    create_.pluginCount = static_cast<int>(plugins_.size());
    // Taken after the last push_back, because a growing vector moves its contents and would leave
    // this pointer stale.
    create_.plugins = plugins_.empty() ? nullptr : plugins_.data();
    const EngineHost& host = GetEngineHost();
    create_.threads = XvidThreads(host.processorCount, host.parallelWorkers);
    // xvidcore wants the frame duration as increment over base: 30000/1001 frames per second means
    // increment 1001 and base 30000.
    create_.frameRateIncrement = format.fpsDen;
    create_.frameRateBase = format.fpsNum;
    create_.maxKeyInterval = XvidMaxKeyInterval(GetPrefInt("videoenc.xvid.keyint"), format.fpsNum, format.fpsDen);
    SetXvidGopFields(create_, profile, format.fieldOrder);

    const int created = encore_(nullptr, XvidOpCreate, &create_, nullptr);
    encoder_ = created == 0 ? create_.handle : nullptr;
    if (!encoder_) return Fail("xvidcore refused to create an encoder (code " + FormatInt(created) + ")");
    SetFrameRecord(*job);

    // For streamed output the compressed data goes into a pipe, whose other end ReadOutput and
    // DupOutputFd serve.
    if (flags & VideoEncStreamedOutput) {
        PipeFds pipe;
        if (OpenPipe(pipe, true) != 0) return Fail("The stream pipe cannot be made");
        output_ = pipe.write;
        streamRead_ = pipe.read;
    }
    cpuMeter = std::make_unique<CCpuUsage>();
    return true;
}

bool CXvid::Launch(const char* command) {
    paused_ = false;
    total_ = 0;
    // Needs a successful Open first.
    if (!encoder_) return false;
    const bool lastPass = !job_ || job_->pass == job_->passes;
    // An earlier pass makes only statistics, and a streamed output has its pipe already, so
    // neither opens a file.
    if (!lastPass || (flags & VideoEncStreamedOutput)) return true;
    if (!command || !*command) return false;
    ::CloseFd(output_);
    output_ = open(command, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output_ < 0) return Fail(std::string("The output ") + command + " cannot be created");
    return true;
}

// A pause no longer holds once the task has stopped running; otherwise WriteVideo would wait for
// ever in its loop.
bool CXvid::Paused() const {
    return paused_ && !(job_ && job_->task && !TaskRunning(job_->task));
}

// The result is the number of compressed bytes, 0 when the frame was held back, or a negative code
// on failure.
int CXvid::Encode() {
    frame_.length = -1;
    // xvidcore clears the statistics record it fills, its version too.
    statistics_ = {};
    statistics_.version = kXvidVersion;
    return encore_(encoder_, XvidOpEncode, &frame_, &statistics_);
}

// A short write counts as a failure. With no output open the bytes are still counted, so progress
// also works in an earlier pass.
bool CXvid::WriteOut(int bytes) {
    if (output_ >= 0 && WriteFd(output_, bitstream_.data(), static_cast<size_t>(bytes)) != bytes) {
        log.Log("The compressed frames cannot be written");
        return false;
    }
    total_ += static_cast<uint64_t>(bytes);
    outputBytes = total_;
    return true;
}

int CXvid::WriteVideo(const void* data, int length) {
    if (!encoder_ || length <= 0) return -1;
    while (Paused()) std::this_thread::sleep_for(std::chrono::milliseconds(kPauseLookMs));
    const VideoFormat* format = videoFormat ? videoFormat : job_ ? &job_->format : nullptr;
    // xvidcore reads a whole picture from the pointer: a shorter buffer would be read past its end.
    if (!format || length < GetFrameSize(format->width, format->height, format->colorSpace)) return -1;
    frame_.input.plane[0] = const_cast<void*>(data);
    const int bytes = Encode();
    if (bytes < 0) return -1;
    // Zero bytes is no error: the picture waits for later ones and comes out in another call or in
    // Finish.
    if (bytes > 0 && !WriteOut(bytes)) return -1;
    return length;
}

void CXvid::DestroyEncoder() {
    // Finish and Close both come here, so a handle already destroyed must be passed over.
    if (!encoder_) return;
    encore_(encoder_, XvidOpDestroy, nullptr, nullptr);
    encoder_ = nullptr;
}

void CXvid::Finish(int index) {
    // Only index 0 ends the picture input. The output is closed after the flush, which gives the
    // reader of a streamed output its end of file.
    if (index == 0 && encoder_) {
        // Every frame still held back for B-frames comes out, one per call.
        frame_.input = {};
        // No input picture tells xvidcore to hand out what it still holds.
        frame_.input.colorSpace = XvidCspNone;
        for (int i = 0; i < kFlushBound; ++i) {
            const int bytes = Encode();
            if (bytes <= 0 || !WriteOut(bytes)) break;
        }
        ::CloseFd(output_);
        DestroyEncoder();
    }
    if (chained) chained->Finish(index);
}

void CXvid::Close() {
    DestroyEncoder();  // one never finished still ends its statistics file
    cpuMeter.reset();
    bitstream_.clear();
    bitstream_.shrink_to_fit();
    ::CloseFd(output_);
    ::CloseFd(streamRead_);
    plugins_.clear();
    encore_ = nullptr;
    global_ = nullptr;
    // The encoder had to be destroyed earlier, since that call runs code inside this library.
    library_.Free();
    libraryLoaded_ = false;
    if (chained) chained->Close();
    CVideoEncoder::Close();
}

int CXvid::ReadOutput(void* buffer, int size) {
    if (streamRead_ < 0 || size <= 0) return -1;
    return static_cast<int>(ReadFd(streamRead_, buffer, static_cast<size_t>(size)));
}

// The caller gets a descriptor of its own to close, or -1 when the output is not streamed.
int CXvid::DupOutputFd() { return streamRead_ >= 0 ? fcntl(streamRead_, F_DUPFD_CLOEXEC, 0) : -1; }

bool CXvid::WaitStarted(VideoProgress* statistics) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeartbeatMs));
    if (!statistics) return true;
    // Read once, so that the size and the bitrate below come from the same count.
    const uint64_t total = total_;
    statistics->outputKB = static_cast<int32_t>(total / 1024);
    const VideoFormat* format = videoFormat ? videoFormat : job_ ? &job_->format : nullptr;
    const int frames = statistics->frames;
    // Bytes per second over 128 are kbit/s: 1000000 bytes in 100 frames at 25/1 give 250000 bytes
    // per second, so 1953. The tests keep zero out of both divisions.
    if (frames != 0 && format && format->fpsDen != 0)
        statistics->videoBitrate = static_cast<int32_t>(
            static_cast<int64_t>(format->fpsNum) * static_cast<int64_t>(total) / frames / format->fpsDen / 128);
    return true;
}

bool CXvid::ResumeProcess(bool resume) {
    paused_ = !resume;
    return true;
}

// The encoding has no process of its own to reprioritise, so the request is accepted without
// effect.
bool CXvid::SetPriority(uint32_t) { return true; }

// Measures this whole process, not the encoder alone, and spreads it over the processors: 200 on 8
// of them gives 25. Returns -1 when Open has not made a meter.
float CXvid::GetCpuUsage() {
    if (!cpuMeter) return -1.0f;
    int processors = GetEngineHost().processorCount;
    if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
    return cpuMeter->GetProcessUsage(getpid()) / static_cast<float>(processors > 0 ? processors : 1);
}
