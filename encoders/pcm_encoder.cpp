/*
 * Writes incoming samples to one file, to one file per channel, or to a pipe. Open picks the mode
 * from the output name and the preferences, WriteHeader fixes the sample layout and creates the
 * remaining channel files, and WriteAudio then passes the samples on or sorts them by channel.
 * Finish rewrites the WAV headers with the counted size, so it has to run before Close, which
 * empties the list of files. WriteAudio refuses samples until a header was accepted.
 */
#include "encoders/pcm_encoder.h"

#include "core/job/job_thread_support.h"
#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr uint32_t kWavSizeUnknown = 0xFFFFFFFF;
constexpr uint64_t kWavHeaderTail = 36;  // the RIFF size counts the header after its first 8 bytes

int CreateOutputFile(const std::string& path) {
    // An existing file is emptied, and close-on-exec keeps tools started meanwhile from inheriting
    // the descriptor.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Sorts interleaved frames into one run of samples per channel; kSampleBytes 0
// takes the sample size given at run time.
template <size_t kSampleBytes>
void Deal(const uint8_t* frames, size_t frameCount, size_t sampleBytes, std::vector<std::vector<uint8_t>>& channels) {
    const size_t count = channels.size();
    const size_t bytes = kSampleBytes ? kSampleBytes : sampleBytes;
    for (size_t c = 0; c < count; ++c) {
        std::vector<uint8_t>& out = channels[c];
        out.resize(frameCount * bytes);
        uint8_t* to = out.data();
        // Channel c starts c samples into the first frame and moves on a whole frame each time.
        // With two channels of 2 bytes, the second channel reads at bytes 2, 6, 10 and so on.
        const uint8_t* from = frames + c * bytes;
        for (size_t i = 0; i < frameCount; ++i, to += bytes, from += count * bytes) std::memcpy(to, from, bytes);
    }
}

}  // namespace

std::string ChannelFileName(const std::string& output, int channel) {
    if (channel <= 1) return output;
    const std::string mark = "_ch" + FormatInt(channel);
    const size_t nameStart = output.find_last_of('/') == std::string::npos ? 0 : output.find_last_of('/') + 1;
    const size_t dot = output.rfind('.');
    // The dot must lie inside the file name and not start it. For channel 2, "/a/out.wav" gives
    // "/a/out_ch2.wav", while "/a.b/out" gives "/a.b/out_ch2" and "/a/.wav" gives "/a/.wav_ch2".
    if (dot == std::string::npos || dot <= nameStart) return output + mark;
    return output.substr(0, dot) + mark + output.substr(dot);
}

void SetWavDataSize(WavHeader& header, uint64_t dataBytes) {
    header.Update();
    // The sum is made in 64 bits, so it cannot wrap before the comparison. 1000 data bytes give a
    // RIFF size of 1036; the largest count that still fits is 4294967259, and one more marks both
    // sizes as unknown.
    if (dataBytes + kWavHeaderTail > kWavSizeUnknown) {
        header.dataSize = kWavSizeUnknown;
        header.riffSize = kWavSizeUnknown;
        return;
    }
    header.dataSize = static_cast<uint32_t>(dataBytes);
    header.riffSize = static_cast<uint32_t>(dataBytes + kWavHeaderTail);
}

CPcm::CPcm() { flags = RawPcm | TagsItself; }

CPcm::~CPcm() { CloseFiles(); }

bool CPcm::Prepare(TranscodeJob*) { return true; }

const char* CPcm::GetExtension() {
    extension = GetPrefInt("audioenc.pcm.format") ? "pcm" : "wav";
    return extension.c_str();
}

bool CPcm::Open(const char* outputFile, Task* task, const char*) {
    openTask_ = task;
    // The object can be opened again, so files left from an earlier run are closed and the
    // counters and the cut-off frame are reset before anything new is created.
    CloseFiles();
    output_ = outputFile ? outputFile : "";
    raw_ = GetPrefInt("audioenc.pcm.format") != 0;
    streaming_ = output_ == "-";
    headerKept_ = false;
    dataBytes_ = 0;
    frameStart_.clear();
    if (streaming_) {
        // A pipe carries a single stream, so the preference for separate channels is not read
        // here.
        split_ = false;
        return pipe_.Open();
    }
    split_ = GetPrefInt("audioenc.pcm.separate") != 0;
    // The other channels' files wait for the header, which says how many there are.
    const int fd = output_.empty() ? -1 : CreateOutputFile(output_);
    if (fd < 0) {
        log.Log("The output file " + output_ + " cannot be created: " + std::strerror(errno));
        return false;
    }
    files_.push_back(fd);
    return true;
}

std::string CPcm::ChannelOutputName(int channel) const {
    TranscodeJob* job = openTask_ ? openTask_->job : nullptr;
    if (!job) return ChannelFileName(output_, channel);
    // Named after the final name, and written, like the output itself, under an unfinished name until the run ends well.
    return job->unfinished.NameFor(ChannelFileName(job->unfinished.FinalNameOf(output_), channel));
}

bool CPcm::CreateChannelFiles() {
    // Open already made the first channel's file, so numbering goes on from the files that exist:
    // for stereo only channel 2 is created here.
    for (int channel = static_cast<int>(files_.size()) + 1; channel <= channels_; ++channel) {
        const std::string name = ChannelOutputName(channel);
        const int fd = CreateOutputFile(name);
        if (fd < 0) {
            // A channel without its file would be lost without a word.
            log.Log("The output file " + name + " cannot be created: " + std::strerror(errno));
            return false;
        }
        files_.push_back(fd);
    }
    channelBytes_.resize(static_cast<size_t>(channels_));
    return true;
}

bool CPcm::WriteHeader(const void* header) {
    // Needs a successful Open first, since there must be a file or a pipe to receive the header.
    // Fewer than one channel, or fewer than 8 bits a sample, is refused below, because WriteSplit
    // divides by the frame size made from both.
    if (!header || (files_.empty() && !streaming_)) return false;
    header_ = *static_cast<const WavHeader*>(header);
    channels_ = header_.channels;
    bytesPerSample_ = header_.bitsPerSample / 8;
    if (channels_ <= 0 || bytesPerSample_ <= 0) return false;
    if (split_ && !CreateChannelFiles()) return false;
    headerKept_ = true;
    if (!raw_) {
        // Each split file describes one channel, while channels_ keeps the incoming count that
        // WriteSplit needs to take the frames apart.
        if (split_) {
            header_.channels = 1;
            header_.Update();
        }
        if (streaming_) {
            if (WriteEncoderInput(pipe_.WriteEnd(), &header_, sizeof header_, "overall.audio.timeout", log,
                                  [this] { return PipeWaitForTask(openTask_); }) < 0)
                return false;
        } else {
            for (int fd : files_)
                if (WriteFd(fd, &header_, sizeof header_) != static_cast<ssize_t>(sizeof header_)) return false;
        }
    }
    header_.dataSize = 0;
    return true;
}

// Takes a write of any length and passes on whole frames only. With 16-bit stereo a frame is 4
// bytes, so a write of 10 bytes deals out two frames and keeps 2 bytes; the next write's first 2
// bytes complete that frame.
int CPcm::WriteSplit(const uint8_t* data, int length) {
    const size_t frameBytes = static_cast<size_t>(channels_) * static_cast<size_t>(bytesPerSample_);
    // A frame that the previous write cut off is completed first.
    if (!frameStart_.empty()) {
        const size_t missing = std::min(frameBytes - frameStart_.size(), static_cast<size_t>(length));
        frameStart_.insert(frameStart_.end(), data, data + missing);
        data += missing;
        length -= static_cast<int>(missing);
        // Still too short for a frame: all the bytes are kept, and this counts as success.
        if (frameStart_.size() < frameBytes) return 0;
        std::vector<uint8_t> frame;
        // The swap empties frameStart_ before the nested call, which would otherwise try to
        // complete the frame again. That call gets exactly one frame and so leaves no remainder.
        frame.swap(frameStart_);
        if (WriteSplit(frame.data(), static_cast<int>(frame.size())) < 0) return -1;
    }
    const size_t frames = static_cast<size_t>(length) / frameBytes;
    const size_t sampleBytes = static_cast<size_t>(bytesPerSample_);
    if (frames) {
        // For the common sizes the byte count is a compile-time constant, which lets the copy of
        // each sample become a simple move; other sizes, such as 3 bytes, use the run-time value.
        switch (sampleBytes) {
        case 2: Deal<2>(data, frames, sampleBytes, channelBytes_); break;
        case 4: Deal<4>(data, frames, sampleBytes, channelBytes_); break;
        default: Deal<0>(data, frames, sampleBytes, channelBytes_); break;
        }
        for (size_t c = 0; c < files_.size(); ++c) {
            const std::vector<uint8_t>& bytes = channelBytes_[c];
            if (WriteFd(files_[c], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
        }
        // Counted per file, not per write: two frames of 16-bit stereo bring in 8 bytes but add 4,
        // the amount each file's header must state.
        dataBytes_ += frames * sampleBytes;
    }
    frameStart_.assign(data + frames * frameBytes, data + length);
    return 0;
}

int CPcm::WriteAudio(const void* data, int length) {
    if (length <= 0) return 0;
    if (!headerKept_) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (streaming_) {
        return WriteEncoderInput(pipe_.WriteEnd(), bytes, length, "overall.audio.timeout", log,
                                 [this] { return PipeWaitForTask(openTask_); });
    }
    if (split_) return WriteSplit(bytes, length) < 0 ? -1 : length;
    if (WriteFd(files_[0], bytes, static_cast<size_t>(length)) != length) return -1;
    dataBytes_ += static_cast<uint64_t>(length);
    return length;
}

void CPcm::Finish(int) {
    // A raw file has no header to correct, and bytes already sent down a pipe cannot be changed.
    if (headerKept_ && !raw_ && !streaming_) {
        SetWavDataSize(header_, dataBytes_);
        // pwrite at offset 0 replaces the header without moving the file position. A failure is
        // logged and the remaining files are still completed.
        for (int fd : files_)
            if (pwrite(fd, &header_, sizeof header_, 0) != static_cast<ssize_t>(sizeof header_))
                log.Log("The WAV header of " + output_ + " cannot be completed: " + std::strerror(errno));
        headerKept_ = false;
    }
    // The reader drains what is left and then sees the end; its read end stays until Close.
    if (streaming_) pipe_.EndWriting();
}

void CPcm::Close() {
    CloseFiles();
    // Ends the pipe here too, so a reader also sees the end when the run stopped before Finish.
    if (streaming_) pipe_.EndWriting();
}

int CPcm::ReadOutput(void* buffer, int size) { return streaming_ ? pipe_.Read(buffer, size) : -1; }

int CPcm::DupOutputFd() { return streaming_ ? pipe_.DupReadEnd() : -1; }

void CPcm::CloseFiles() {
    for (int& fd : files_) ::CloseFd(fd);
    files_.clear();
}
