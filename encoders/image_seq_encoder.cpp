/*
 * Picks frames out of the raw video and saves them as JPEG pictures. Open settles the picture
 * size, the number wanted, the interval and the naming, and Launch supplies the base name;
 * WriteVideo relies on all of these. It counts incoming frames in framesSeen, saves one whenever
 * the count reaches a multiple of interval, and stops saving at imagesWanted. Frames it does not
 * save are still reported as taken, so the feed runs on to its end.
 */
#include "encoders/image_seq_encoder.h"

#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"

namespace {

// Any mode other than these two counts the interval in frames.
constexpr int32_t kModeTimeInterval = 1;
constexpr int32_t kModeSpread = 2;
// WriteVideo takes each call's data as one whole picture from its first byte, so no stream or
// frame header may precede it.
constexpr int32_t kFramingBare = 5;

// "320x240" (or "320X240") into its two numbers; false for any other text.
bool ParseSize(const std::string& text, int* width, int* height) {
    // The outputs are set only on success, so a caller's defaults survive bad text. The 65535
    // limit is the largest side a JPEG header can hold.
    const size_t x = text.find_first_of("xX");
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseWholeInt(std::string_view(text).substr(0, x), w) ||
        !ParseWholeInt(std::string_view(text).substr(x + 1), h) || w < 0 || h < 0 || w > 65535 || h > 65535)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

double FrameRate(const VideoFormat& format) {
    // A zero denominator gives rate 0, and the frame counts and intervals derived from it become 0
    // too. 30000/1001 gives about 29.97.
    return format.fpsDen > 0 ? static_cast<double>(format.fpsNum) / format.fpsDen : 0.0;
}

}  // namespace

CImageSeqEncoder::CImageSeqEncoder() {
    framing = kFramingBare;
    extension = "JPG";
}

const char* CImageSeqEncoder::GetExtension() {
    extension = GetPrefInt("videoenc.imageseq.format") == 1 ? "THM" : "JPG";
    return extension.c_str();
}

bool CImageSeqEncoder::Prepare(TranscodeJob*) {
    commandTemplate = "$(DestFile)";
    return true;
}

// An explicit size wins over the scale filter's size, which wins over the frame's own.
void CImageSeqEncoder::PictureSize(const VideoFormat& frames, int* width, int* height) {
    *width = frames.width;
    *height = frames.height;
    const std::string res = GetPrefString("videoenc.imageseq.res");
    if (!res.empty()) {
        if (!ParseSize(res, width, height))
            log.Log("The picture size \"" + res + "\" is no width x height: the pictures take the frame size");
        // Returns for unreadable text too, so a bad size falls back to the frame size and not to
        // the scale filter.
        return;
    }
    if (appliesVideoFilters && GetPrefInt("videofilter.scale.enabled")) {
        *width = GetPrefInt("videofilter.scale.width");
        *height = GetPrefInt("videofilter.scale.height");
    }
}

int64_t CImageSeqEncoder::ExpectedFrames() const {
    const VideoFormat& format = job_->format;
    // A known frame count is preferred; otherwise it is estimated from the job's duration, or the
    // task's when the job has none. Durations are in milliseconds: 10000 at 25 frames a second
    // gives 250. The result is 0 when nothing is known.
    if (format.frameCount > 0) return format.frameCount;
    const int64_t duration = job_->duration ? job_->duration : job_->task ? job_->task->duration : 0;
    return static_cast<int64_t>(static_cast<double>(duration) * FrameRate(format) / 1000.0);
}

// Reads imagesWanted, so Open must have set and capped it first.
void CImageSeqEncoder::ChooseInterval(int64_t frames) {
    const int32_t mode = GetPrefInt("videoenc.imageseq.mode");
    const auto timeInterval = [this] {
        // Seconds become frames with the fraction dropped: 2.5 seconds at 25 frames a second is
        // 62.
        return static_cast<int64_t>(GetPrefFloat("videoenc.imageseq.timeInterval") * FrameRate(job_->format));
    };
    if (mode == kModeTimeInterval) interval = timeInterval();
    else if (mode == kModeSpread) interval = imagesWanted > 1 ? frames / (imagesWanted - 1) : timeInterval();
    else interval = GetPrefInt("videoenc.imageseq.frameInterval");
    // WriteVideo divides by interval, so it must be at least 1; an unknown length in spread mode
    // would otherwise leave 0. A source of one frame needs 1, or its only frame would never be
    // picked.
    if (interval < 1 || frames == 1) interval = 1;
}

bool CImageSeqEncoder::Open(TranscodeJob* job) {
    // Goes first because ExpectedFrames and ChooseInterval read job_ and not the argument.
    CInProcessVideoEncoder::Open(job);
    if (!job) return false;
    const VideoFormat& format = job->format;
    writer_ = std::make_unique<JpegWriter>(format.width, format.height, GetPrefInt("videoenc.imageseq.jpegQuality"));
    int width = 0, height = 0;
    PictureSize(format, &width, &height);
    if (!writer_->SetScale(width, height, format.colorSpace)) {
        log.Log("The frames cannot be converted into " + FormatInt(width) + "x" + FormatInt(height) + " pictures");
        return false;
    }
    imagesWritten = framesSeen = 0;
    const int32_t mode = GetPrefInt("videoenc.imageseq.mode");
    numberedByPicture_ = mode == kModeTimeInterval || mode == kModeSpread;
    const int64_t frames = ExpectedFrames();
    imagesWanted = GetPrefInt("videoenc.imageseq.totalImages");
    // A source of 3 frames with 10 pictures wanted lowers the goal to 3. An unknown length of 0
    // leaves it alone.
    if (frames > 0 && frames < imagesWanted) imagesWanted = frames;
    ChooseInterval(frames);
    const std::string postfix = GetPrefString("videoenc.imageseq.postfix");
    if (!names_.Set(postfix, GetExtension(), imagesWanted == 1)) {
        log.Log("The picture name postfix \"" + postfix + "\" needs one number such as _%03d");
        return false;
    }
    return true;
}

void CImageSeqEncoder::Close() {
    baseName_.clear();
    // Without a writer, WriteVideo accepts further frames and ignores them.
    writer_.reset();
    CVideoEncoder::Close();
    if (chained) chained->Close();
}

bool CImageSeqEncoder::Launch(const char* command) {
    // Named after the output's final name: each picture is written under an unfinished name of its own.
    const std::string output = FinalName(NameOfCommand(command));
    const size_t dot = output.rfind('.');
    const size_t folderEnd = output.rfind('/');
    // Only a dot after the last slash starts an extension: "/a.b/clip" stays whole, while
    // "/a.b/clip.jpg" becomes "/a.b/clip".
    baseName_ = dot == std::string::npos || (folderEnd != std::string::npos && dot < folderEnd) ? output
                                                                                                : output.substr(0, dot);
    if (baseName_.empty()) log.Log("The image sequencer was given no file name");
    return !baseName_.empty();
}

int CImageSeqEncoder::WriteVideo(const void* data, int length) {
    if (imagesWritten >= imagesWanted || !writer_) return length;
    ++framesSeen;
    // The count starts at 1, so an interval of 25 picks frames 25, 50 and 75, not the very first.
    if (framesSeen % interval != 0) return length;
    ++imagesWritten;
    // With that interval, the pictures are numbered 1, 2, 3 in the time and spread modes, and 25,
    // 50, 75 otherwise.
    const int64_t number = numberedByPicture_ ? imagesWritten : framesSeen;
    const std::string name = names_.NameFor(baseName_, number);
    // The writer needs FrameSize bytes, so a shorter buffer is not handed over. The run goes on,
    // but the skipped picture has already used up one of those wanted.
    if (length < writer_->FrameSize()) {
        log.Log("Unable to save image file " + name + ": the frame is short");
        return length;
    }
    const int64_t size = writer_->Write(WrittenName(name), static_cast<const uint8_t*>(data));
    if (size <= 0) {
        // A folder that takes no files, or a full disk: the pictures wanted are not coming.
        log.Log("Unable to save image file " + name);
        return -1;
    }
    outputBytes += static_cast<uint64_t>(size);
    return length;
}

// Audio is discarded but reported as fully taken, so its sender sees no failure.
int CImageSeqEncoder::WriteAudio(const void*, int length) { return length; }
