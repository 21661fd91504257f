/*
 * Finds where the samples of a WAV file lie and in what format, without reading the samples.
 * WalkWavPath opens the file and lends WalkWavFile a reader that takes offsets; the walk steps
 * from chunk to chunk and ends at the data chunk, so the format chunk must come first. A file
 * without a RIFF or RF64 tag and WAVE is taken as raw 16-bit stereo at 44100 Hz. Both functions
 * answer 0, or -1 with a reason if the caller wants one.
 */
#include "core/media/wav_file_walk.h"

#include "core/media/little_endian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr uint64_t kFourGiB = 1ull << 32;

// A short read and a reader's -1 both fail the comparison.
bool ReadExactly(const PositionedReader& read, uint64_t offset, void* buffer, uint64_t bytes) {
    return read(offset, buffer, bytes) == static_cast<int64_t>(bytes);
}

int Refuse(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return -1;
}

// The data size a writer meant: unknown sizes and sizes that wrapped at 4 GiB
// reach the file's end; a size beyond the file is cut to what the file holds.
uint64_t DataSpan(uint64_t stated, bool statedUnknown, uint64_t available) {
    if (statedUnknown || stated == 0) return available;
    // This also keeps the subtraction below from wrapping.
    if (stated > available) return available;
    // A 32-bit size counts the real one modulo 4 GiB.
    while (available - stated >= kFourGiB && stated < kFourGiB * 16) stated += kFourGiB;
    // For example, 1 GiB stated with 5 GiB available has grown by one step to 5 GiB here.
    return stated;
}

}  // namespace

int WalkWavFile(const PositionedReader& read, uint64_t fileSize, WavFileLayout& layout, std::string* reason) {
    layout = WavFileLayout{};
    unsigned char riff[12] = {};
    const bool tagged = fileSize >= sizeof riff && ReadExactly(read, 0, riff, sizeof riff) &&
                        (std::memcmp(riff, "RIFF", 4) == 0 || std::memcmp(riff, "RF64", 4) == 0) &&
                        std::memcmp(riff + 8, "WAVE", 4) == 0;
    if (!tagged) {
        layout.raw = true;
        layout.channels = 2;
        layout.sampleRate = 44100;
        layout.bitsPerSample = 16;
        layout.blockAlign = 4;
        // Whole 4-byte stereo samples only: a 10-byte file counts as 8.
        layout.dataBytes = fileSize / 4 * 4;
        return 0;
    }
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
    uint64_t ds64Data = 0;
    bool haveDs64 = false, haveFormat = false;
    uint64_t offset = sizeof riff;
    while (true) {
        unsigned char chunk[8];
        // offset is at most fileSize at the top of each round, so the subtraction cannot wrap.
        if (fileSize - offset < sizeof chunk || !ReadExactly(read, offset, chunk, sizeof chunk))
            return Refuse(reason, haveFormat ? "no data chunk" : "no format chunk");
        offset += sizeof chunk;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // blockAlign divides the span below and is known only from the format chunk.
            if (!haveFormat) return Refuse(reason, "a data chunk before the format chunk");
            layout.dataOffset = offset;
            // In an RF64 file 0xFFFFFFFF refers to the size from the ds64 chunk; without that
            // chunk it means unknown.
            const bool unknown = size == kUnknownSize && !(rf64 && haveDs64);
            const uint64_t stated = rf64 && haveDs64 && size == kUnknownSize ? ds64Data : size;
            const uint64_t span = DataSpan(stated, unknown, fileSize - offset);
            // Drops an incomplete last block: a span of 1003 with blocks of 6 gives 1002.
            layout.dataBytes = span / layout.blockAlign * layout.blockAlign;
            return 0;
        }
        // Other chunks must fit as stated, because the walk has to step over them; an oversized
        // data chunk was cut to the file instead.
        if (size > fileSize - offset) return Refuse(reason, "a truncated chunk");
        if (std::memcmp(chunk, "ds64", 4) == 0 && rf64) {
            unsigned char sizes[16];
            if (size < sizeof sizes || !ReadExactly(read, offset, sizes, sizeof sizes))
                return Refuse(reason, "a truncated ds64 chunk");
            // The first 8 bytes hold the RIFF size, the next 8 the data size.
            ds64Data = Le64(sizes + 8);
            haveDs64 = true;
        } else if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[kWavFormatChunkBytesRead] = {};
            // The rest of a longer chunk is skipped by the step at the end of the loop.
            const uint32_t want = std::min(size, kWavFormatChunkBytesRead);
            if (!ReadExactly(read, offset, fmt, want)) return Refuse(reason, "a truncated format chunk");
            WavHeader format;
            if (const char* problem = ParseWavFormatChunk(fmt, want, format)) return Refuse(reason, problem);
            layout.formatTag = format.formatTag;
            layout.channels = format.channels;
            layout.sampleRate = format.sampleRate;
            layout.blockAlign = format.blockAlign;
            layout.bitsPerSample = format.bitsPerSample;
            if (const char* problem = WavFormatProblem(layout.formatTag, layout.channels, layout.sampleRate,
                                                       layout.blockAlign, layout.bitsPerSample))
                return Refuse(reason, problem);
            haveFormat = true;
        }
        // Chunks are padded to even sizes.
        offset += size + (size & 1u);
        // A last chunk of odd size without its pad byte puts offset one past the end and is
        // refused here.
        if (offset > fileSize) return Refuse(reason, "a truncated chunk");
    }
}

int WalkWavPath(const char* path, WavFileLayout& layout, std::string* reason) {
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return Refuse(reason, "the file cannot be opened");
    struct stat info {};
    int result = -1;
    if (fstat(fd, &info) == 0) {
        // The reader borrows fd, so the walk has to finish before the close. pread takes the
        // offset with each call and does not move the file's own position.
        PositionedReader read = [fd](uint64_t at, void* buffer, uint64_t bytes) -> int64_t {
            return pread(fd, buffer, bytes, static_cast<off_t>(at));
        };
        result = WalkWavFile(read, static_cast<uint64_t>(info.st_size), layout, reason);
    } else {
        // result is still -1; this call only stores the reason.
        Refuse(reason, "the file cannot be read");
    }
    ::close(fd);
    return result;
}
