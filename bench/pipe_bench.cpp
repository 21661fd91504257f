// Raw 1080p I420 frames (3,110,400 bytes each) written into /bin/cat and read
// back, with the default pipe buffer against pipes enlarged to the system's
// largest; the same through a bare pipe, without a child, for reference.
#include "platform/pipe.h"
#include "platform/subprocess.h"

#include <fcntl.h>

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 1920 * 1080 * 3 / 2;

// Reads until the end of the stream, a frame's worth at a time; the bytes seen.
size_t Drain(int fd) {
    std::vector<char> frame(kFrameBytes);
    size_t total = 0;
    for (ssize_t n; (n = ReadFd(fd, frame.data(), frame.size())) > 0;) total += static_cast<size_t>(n);
    return total;
}

// Writes one frame per iteration into `in`, while another thread drains `out`.
void PumpFrames(benchmark::State& state, int& in, int out) {
    size_t received = 0;
    std::thread reader([&] { received = Drain(out); });
    std::vector<char> frame(kFrameBytes, 0x55);
    for (auto _ : state)
        if (WriteFd(in, frame.data(), frame.size()) < 0) state.SkipWithError("write failed");
    CloseFd(in);
    reader.join();
    if (received != state.iterations() * kFrameBytes) state.SkipWithError("frames lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pipe_KiB"] = fcntl(out, F_GETPIPE_SZ) / 1024;
}

void BM_FramesThroughCat(benchmark::State& state) {
    const bool enlarge = state.range(0) != 0;
    PipeFds in, out;
    if (OpenPipe(in, enlarge) != 0 || OpenPipe(out, enlarge) != 0) return state.SkipWithError("no pipe");
    Subprocess cat;
    SubprocessSpec spec;
    spec.argv = {"cat"};
    spec.stdio[0] = in.read;
    spec.stdio[1] = out.write;
    if (cat.Start(spec) != 0) return state.SkipWithError("cat did not start");
    CloseFd(in.read);
    CloseFd(out.write);
    PumpFrames(state, in.write, out.read);
    cat.Wait(5000);
    CloseFd(out.read);
}
BENCHMARK(BM_FramesThroughCat)->ArgName("enlarged")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FramesThroughBarePipe(benchmark::State& state) {
    PipeFds pipe;
    if (OpenPipe(pipe, state.range(0) != 0) != 0) return state.SkipWithError("no pipe");
    PumpFrames(state, pipe.write, pipe.read);
    CloseFd(pipe.read);
}
BENCHMARK(BM_FramesThroughBarePipe)->ArgName("enlarged")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
