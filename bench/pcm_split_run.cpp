// CPcm splitting a WAV file into one WAV file per channel, as a job's
// encode thread feeds it (a header, then blocks of samples), for
// bench/pcm_split_bench.sh. Prints the seconds the split took.
// Usage: pcm_split_run kzcore.xml input.wav output.wav
#include "core/media/wav_header.h"
#include "core/prefs/prefs.h"
#include "encoders/pcm_encoder.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 64 * 1024;  // about what one ring chunk carries

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s kzcore.xml input.wav output.wav\n", argv[0]);
        return 2;
    }
    if (ThePrefs().LoadDefinitions(argv[1], "VelquarionPrefs") != 0 || !ThePrefs().SetFromText("audioenc.pcm.separate", "1"))
        return 1;
    std::ifstream input(argv[2], std::ios::binary);
    // FFmpeg's WAV has more than the 44-byte header: read by its chunks, as the decoders' headers are.
    const ByteReader fromFile = [&input](void* buffer, int bytes) {
        input.read(static_cast<char*>(buffer), bytes);
        return static_cast<int>(input.gcount());
    };
    WavHeader header;
    if (ReadWavHeader(fromFile, header) != 0) return 1;
    InitWavHeader(header, static_cast<int>(header.sampleRate), header.channels, header.bitsPerSample, -1);
    std::vector<char> block(kBlockBytes);

    const auto start = std::chrono::steady_clock::now();
    CPcm encoder;
    if (!encoder.Open(argv[3], nullptr, nullptr) || !encoder.WriteHeader(&header)) return 1;
    while (input.read(block.data(), static_cast<std::streamsize>(block.size())) || input.gcount() > 0) {
        const int length = static_cast<int>(input.gcount());
        if (encoder.WriteAudio(block.data(), length) != length) return 1;
    }
    encoder.Finish(0);
    encoder.Close();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
