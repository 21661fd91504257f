/*
 * Gives random access to the frames of a WAVE file, delivering 24-bit samples as they are and the
 * rest as 16-bit. Open parses the layout and keeps a descriptor; ReadFrames turns a frame number
 * into a byte offset, reads straight into the caller's buffer when no conversion is needed, and
 * otherwise goes through scratch_. Each read carries its own offset, so calls may come in any
 * order once Open has succeeded.
 */
#include "sources/wav_sample_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Unsigned 8-bit audio is centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
int16_t FromUnsigned8(unsigned char v) { return static_cast<int16_t>((v - 128) * 256); }

int16_t FromInt32(const unsigned char* p) {
    // The upper half of a little-endian 32-bit sample.
    return static_cast<int16_t>(static_cast<uint16_t>(p[2] | p[3] << 8));
}

// Full scale is 1.0, which scales to 32768 and is clamped to 32767, while -1.0 fits exactly. NaN
// and infinities become silence.
int16_t FromFloat(const unsigned char* p) {
    float value;
    std::memcpy(&value, p, sizeof value);
    const long scaled = std::isfinite(value) ? std::lrint(static_cast<double>(value) * 32768.0) : 0;
    if (scaled > INT16_MAX) return INT16_MAX;
    if (scaled < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(scaled);
}

void StoreLe16(unsigned char* out, int16_t value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    out[0] = static_cast<unsigned char>(bits & 0xFF);
    out[1] = static_cast<unsigned char>(bits >> 8);
}

// Whole bytes read at offset, retried over short reads; -1 on failure.
int64_t ReadAt(int fd, uint64_t offset, unsigned char* buffer, uint64_t bytes) {
    uint64_t got = 0;
    while (got < bytes) {
        const ssize_t n = pread(fd, buffer + got, bytes - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file: the caller gets the smaller count, not an error.
        if (n == 0) break;
        got += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(got);
}

}  // namespace

int WavSampleFile::Open(const char* path, std::string* reason) {
    Close();
    // A failure here leaves fd_ at -1, so later reads return -1.
    if (WalkWavPath(path, layout_, reason) != 0) return -1;
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (reason) *reason = "the file cannot be opened";
        return -1;
    }
    return 0;
}

void WavSampleFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    scratch_.clear();
    scratch_.shrink_to_fit();
}

uint16_t WavSampleFile::OutputBits() const { return layout_.bitsPerSample == 24 ? 24 : 16; }

int64_t WavSampleFile::ReadFrames(uint64_t frame, uint64_t frames, void* out) {
    if (fd_ < 0) return -1;
    const uint64_t total = FrameCount();
    if (frame >= total) return 0;
    // Written as a subtraction because frame + frames could overflow.
    if (frames > total - frame) frames = total - frame;
    const uint64_t inBlock = layout_.blockAlign;
    const uint64_t offset = layout_.dataOffset + frame * inBlock;
    // 16-bit and 24-bit integer samples are copied unchanged; 8-bit, 32-bit and float ones are
    // converted.
    const bool converts = OutputBits() != layout_.bitsPerSample || layout_.formatTag == kWavFormatFloat;
    unsigned char* target = static_cast<unsigned char*>(out);
    if (converts) {
        scratch_.resize(frames * inBlock);
        target = scratch_.data();
    }
    const int64_t got = ReadAt(fd_, offset, target, frames * inBlock);
    if (got < 0) return -1;
    // A frame cut off by the end of the file is not counted: 10 bytes with 4-byte frames give 2.
    const uint64_t whole = static_cast<uint64_t>(got) / inBlock;
    if (!converts) return static_cast<int64_t>(whole);
    unsigned char* to = static_cast<unsigned char*>(out);
    const uint64_t samples = whole * layout_.channels;
    for (uint64_t i = 0; i < samples; ++i) {
        int16_t value;
        if (layout_.bitsPerSample == 8) value = FromUnsigned8(scratch_[i]);
        else if (layout_.formatTag == kWavFormatFloat) value = FromFloat(&scratch_[i * 4]);
        else value = FromInt32(&scratch_[i * 4]);
        StoreLe16(to + i * 2, value);
    }
    return static_cast<int64_t>(whole);
}
