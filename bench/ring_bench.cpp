// 1080p I420 frames through the frame ring, between a producer and a
// consumer thread as the video decode and encode threads use it. "Copy" has
// the producer write each frame into its slot and the consumer read it out
// (a decoder filling the slot, the frame written on to a pipe); "Handover"
// touches one byte a frame and so measures the ring's own cost.
#include "core/media/color_space.h"
#include "core/media/frame_ring.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kFramesPerRun = 240;
constexpr int kWaitMs = 10000;

void RunFrames(benchmark::State& state, bool copy) {
    const int32_t frameSize = GetFrameSize(1920, 1080, kColorI420);
    FrameRing ring(nullptr, static_cast<uint64_t>(state.range(0)) * 1024 * 1024);
    if (!ring.Allocate(frameSize)) {
        state.SkipWithError("no memory for the ring");
        return;
    }
    std::vector<uint8_t> decoded(static_cast<size_t>(frameSize), 0x80), written(static_cast<size_t>(frameSize));
    for (auto _ : state) {
        ring.Clear();
        std::thread producer([&] {
            for (int f = 0; f < kFramesPerRun; ++f) {
                if (!ring.WaitSlotFree(kWaitMs)) return;
                if (copy) std::memcpy(ring.WriteSlot(), decoded.data(), decoded.size());
                else ring.WriteSlot()[0] = static_cast<uint8_t>(f);
                ring.PublishFrame();
            }
            ring.WriteEndMark(kWaitMs);
        });
        while (ring.WaitFrameReady(kWaitMs) && !ring.AtEndMark()) {
            if (copy) std::memcpy(written.data(), ring.ReadSlot(), written.size());
            else benchmark::DoNotOptimize(ring.ReadSlot()[0]);
            ring.ReleaseFrame();
        }
        ring.ReleaseEndMark();
        producer.join();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerRun);
    if (copy) state.SetBytesProcessed(state.iterations() * kFramesPerRun * static_cast<int64_t>(frameSize));
    state.counters["slots"] = ring.slotCount;
}

void BM_FrameRing1080pCopy(benchmark::State& state) { RunFrames(state, true); }
void BM_FrameRing1080pHandover(benchmark::State& state) { RunFrames(state, false); }

}  // namespace

// The argument is the ring's cache in MiB: a small ring, and the default 512 MiB.
BENCHMARK(BM_FrameRing1080pCopy)->Arg(32)->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRing1080pHandover)->Arg(32)->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);
