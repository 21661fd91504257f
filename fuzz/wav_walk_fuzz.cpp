// libFuzzer target: arbitrary bytes walked as a WAVE file. Whatever the chunks
// claim, the walk must end, never read outside the bytes, and any layout it
// accepts must describe whole frames inside them.
#include "core/media/wav_file_walk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PositionedReader read = [&](uint64_t offset, void* buffer, uint64_t bytes) -> int64_t {
        if (offset >= size) return 0;
        const uint64_t n = bytes < size - offset ? bytes : size - offset;
        std::memcpy(buffer, data + offset, n);
        return static_cast<int64_t>(n);
    };
    WavFileLayout layout;
    std::string reason;
    if (WalkWavFile(read, size, layout, &reason) == 0) {
        if (layout.blockAlign == 0 || layout.dataBytes % layout.blockAlign != 0) std::abort();
        if (layout.dataOffset > size || layout.dataBytes > size - layout.dataOffset) std::abort();
    }
    return 0;
}
