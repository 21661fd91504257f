/*
 * Drives a FrameRing from both ends: a producer waits for a free slot, writes a frame and
 * publishes it, while a consumer waits, reads the slot and releases it, until an end mark takes
 * the place of a frame. Allocate sizes the ring from the cache and the frame size, and may be
 * called again for a further pass. The cases cover that sizing, reuse and failure of buffers,
 * order under a slow consumer, time-outs, a full ring and Clear.
 */
#include "core/media/frame_ring.h"

#include "core/media/color_space.h"
#include "tests/core/media/ring_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// The slot count is the cache divided by the frame size, rounded down and held between 1 and 1024.
// For 720x576, 536870912 / 622080 gives 863; 600 MiB of 320x240 frames would give 5461 and is
// capped; 1 MiB is less than one 1920x1080 frame and still gets one slot.
TEST(FrameRing, SlotCountFollowsTheCache) {
    struct Case {
        uint64_t cache;
        int width, height, slots;
    } cases[] = {
        {512 * kMiB, 720, 576, 863}, {512 * kMiB, 1920, 1080, 172}, {64 * kMiB, 320, 240, 582},
        {600 * kMiB, 320, 240, 1024}, {1 * kMiB, 1920, 1080, 1},
    };
    for (const Case& c : cases) {
        CountingAllocator memory;
        FrameRing ring(nullptr, c.cache, memory.Allocator());
        int32_t frameSize = GetFrameSize(c.width, c.height, kColorI420);
        ASSERT_TRUE(ring.Allocate(frameSize)) << c.width;
        EXPECT_EQ(c.slots, ring.slotCount) << c.width << "x" << c.height;
        EXPECT_EQ(frameSize, ring.frameSize);
        EXPECT_EQ(c.slots, memory.calls());
        EXPECT_EQ(size_t(frameSize) + kFramePadding, memory.SizeOf(ring.slots[0].get()))
            << "room for converters that write past the frame";
        // The slot just past the count must be empty. At the maximum count there is no such
        // element to look at.
        if (c.slots < FrameRing::kMaxSlots) {
            EXPECT_EQ(nullptr, ring.slots[c.slots].get());
        }
    }
    FrameRing ring(nullptr, 64 * kMiB);
    EXPECT_FALSE(ring.Allocate(0)) << "no division by a zero frame size";
    EXPECT_FALSE(ring.Allocate(-4));
    EXPECT_EQ(0, ring.slotCount);
}

TEST(FrameRing, SlotsAreReusedForTheSameSizeOnly) {
    CountingAllocator memory;
    // Room for ten frames of 1000 bytes; the padding of each slot is not counted against the
    // cache.
    FrameRing ring(nullptr, 10 * 1000, memory.Allocator());
    ASSERT_TRUE(ring.Allocate(1000));
    std::vector<uint8_t*> first;
    for (int i = 0; i < 10; ++i) first.push_back(ring.slots[i].get());
    // Stands for a pass that stopped with a frame still unread.
    ring.states[3] = FrameRing::kFull;
    ASSERT_TRUE(ring.Allocate(1000));
    EXPECT_EQ(10, memory.calls()) << "a second pass of the same size allocates nothing";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(first[i], ring.slots[i].get());
    EXPECT_EQ(FrameRing::kFree, ring.states[3]) << "the pass starts with free slots";
    // 10000 / 2000 gives five slots, so the call count goes from 10 to 15.
    ASSERT_TRUE(ring.Allocate(2000));
    EXPECT_EQ(15, memory.calls()) << "another size replaces the buffers";
    EXPECT_EQ(5, ring.slotCount);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(2000u + kFramePadding, memory.SizeOf(ring.slots[i].get()));
}

// Of the slots obtained before the failure, n / 4 * 3 are kept, with the division first: 100 gives
// 75 and 7 gives 3, not 5. Fewer than four give 0, and then Allocate fails.
TEST(FrameRing, FailedAllocationKeepsThreeQuartersOrFails) {
    struct Case {
        int failingSlot, slotsLeft;
        bool result;
    } cases[] = {{100, 75, true}, {2, 0, false}, {0, 0, false}, {7, 3, true}};
    for (const Case& c : cases) {
        CountingAllocator memory;
        memory.FailFrom(c.failingSlot);
        // The cache asks for 200 slots, so each failing index lies within the attempt.
        FrameRing ring(nullptr, 200 * 1000, memory.Allocator());
        EXPECT_EQ(c.result, ring.Allocate(1000)) << c.failingSlot;
        EXPECT_EQ(c.slotsLeft, ring.slotCount) << c.failingSlot;
        for (int i = 0; i < FrameRing::kMaxSlots; ++i)
            EXPECT_EQ(i < c.slotsLeft, ring.slots[i] != nullptr) << "slot " << i << " after a failure at " << c.failingSlot;
    }
}

TEST(FrameRing, FailedPassLeavesNoBufferSmallerThanTheFrameSize) {
    // Pass 1 has large frames, pass 2 small ones and runs out of memory, pass
    // 3 has the large frames again: every slot must hold a large frame.
    const int32_t large = 2000, small = 1000;
    CountingAllocator memory;
    FrameRing ring(nullptr, 10 * small, memory.Allocator());
    ASSERT_TRUE(ring.Allocate(large));
    // The failing index counts from the allocator's first call, hence the calls made so far are
    // added. Eight of the ten small slots succeed, and 8 / 4 * 3 leaves six.
    memory.FailFrom(memory.calls() + 8);
    ASSERT_TRUE(ring.Allocate(small));
    EXPECT_EQ(6, ring.slotCount);
    EXPECT_EQ(small, ring.frameSize) << "the slots in use hold the new size";
    memory.NeverFail();
    ASSERT_TRUE(ring.Allocate(large));
    ASSERT_EQ(5, ring.slotCount);
    // Looks at the whole table, not only the five slots in use, so a small buffer left over from
    // the second pass cannot hide behind slotCount.
    for (int i = 0; i < FrameRing::kMaxSlots; ++i) {
        if (!ring.slots[i]) continue;
        EXPECT_EQ(size_t(large) + kFramePadding, memory.SizeOf(ring.slots[i].get())) << "slot " << i;
        std::memset(ring.slots[i].get(), i, size_t(large) + kFramePadding);  // AddressSanitizer checks the size
    }
}

TEST(FrameRing, FailedRingRefusesEveryHandover) {
    CountingAllocator memory;
    memory.FailFrom(0);
    FrameRing ring(nullptr, 64 * kMiB, memory.Allocator());
    ASSERT_FALSE(ring.Allocate(115200));
    EXPECT_FALSE(ring.WaitSlotFree(0));
    EXPECT_EQ(nullptr, ring.WriteSlot());
    // PublishFrame and the two release calls return nothing; the indices and endOfStream checked
    // at the end show that they had no effect.
    ring.PublishFrame();
    EXPECT_FALSE(ring.WriteEndMark(0));
    EXPECT_FALSE(ring.WaitFrameReady(0));
    EXPECT_EQ(nullptr, ring.ReadSlot());
    ring.ReleaseFrame();
    ring.ReleaseEndMark();
    EXPECT_EQ(0, ring.writeIndex);
    EXPECT_EQ(0, ring.readIndex);
    EXPECT_FALSE(ring.endOfStream);
}

TEST(FrameRing, HandoverToASlowConsumerKeepsEveryFrameInOrder) {
    constexpr int kFrames = 300, kFrameSize = 4096;
    FrameRing ring(nullptr, 4 * kFrameSize);
    ASSERT_TRUE(ring.Allocate(kFrameSize));
    ASSERT_EQ(4, ring.slotCount);
    int producerWaits = 0;
    bool producerTimedOut = false;
    std::thread producer([&] {
        for (int f = 0; f < kFrames; ++f) {
            // Looks at the slot before waiting, as WaitSlotFree does not tell whether it had to
            // block. The count later proves that the ring really filled up.
            if (ring.states[ring.writeIndex] != FrameRing::kFree) ++producerWaits;
            if (!ring.WaitSlotFree(10000)) {
                producerTimedOut = true;
                return;
            }
            std::memset(ring.WriteSlot(), f & 0xFF, kFrameSize);
            ring.PublishFrame();
        }
        ring.WriteEndMark(10000);
    });
    std::vector<int> seen;
    bool intact = true;
    while (ring.WaitFrameReady(10000)) {
        // The wait also succeeds for the end mark, so this check has to come before the slot is
        // read as a frame.
        if (ring.AtEndMark()) {
            ring.ReleaseEndMark();
            break;
        }
        const uint8_t* frame = ring.ReadSlot();
        int value = frame[0];
        // The producer fills a frame with a single value, so a byte that differs from the first
        // means the slot was written while it was being read.
        for (int i = 0; i < kFrameSize; ++i) intact = intact && frame[i] == value;
        seen.push_back(value);
        // A pause after every tenth frame lets the producer fill all four slots and run into the
        // full ring.
        if (seen.size() % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ring.ReleaseFrame();
    }
    producer.join();
    EXPECT_FALSE(producerTimedOut);
    ASSERT_EQ(size_t(kFrames), seen.size());
    // Values repeat after 256 frames: frame 256 holds 0 again and frame 299 holds 43.
    for (int f = 0; f < kFrames; ++f) ASSERT_EQ(f & 0xFF, seen[f]) << "frame " << f;
    EXPECT_TRUE(intact) << "no frame was overwritten while it was read";
    EXPECT_GT(producerWaits, 0) << "the producer was held back by the full ring";
    EXPECT_TRUE(ring.endOfStream);
    EXPECT_EQ(kFrames % 4, ring.readIndex) << "the consumer stays on the end mark's slot";
    // Neither side moves past the end mark: WriteEndMark leaves writeIndex on its slot, and
    // ReleaseEndMark frees that slot without advancing readIndex.
    EXPECT_EQ(ring.writeIndex, ring.readIndex);
    EXPECT_EQ(FrameRing::kFree, ring.states[ring.readIndex]);
}

TEST(FrameRing, WaitsTimeOutAndWakeOnTheOtherSide) {
    FrameRing ring(nullptr, 2 * 100);
    ASSERT_TRUE(ring.Allocate(100));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ring.WaitFrameReady(40)) << "an empty ring";
    EXPECT_GE(MillisecondsSince(start), 40);

    ring.PublishFrame();
    ring.PublishFrame();
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ring.WaitSlotFree(40)) << "a full ring";
    EXPECT_GE(MillisecondsSince(start), 40);

    std::thread consumer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ring.ReleaseFrame();
    });
    start = std::chrono::steady_clock::now();
    // The time-out is twice the bound checked below, so a missed wake-up cannot pass for a quick
    // one.
    EXPECT_TRUE(ring.WaitSlotFree(60000));
    EXPECT_LT(MillisecondsSince(start), 30000) << "woken by the freed slot, not by the time-out";
    consumer.join();
}

TEST(FrameRing, EndMarkNeverOverwritesAFullSlot) {
    FrameRing ring(nullptr, 2 * 100);
    ASSERT_TRUE(ring.Allocate(100));
    for (int f = 0; f < 2; ++f) {
        std::memset(ring.WriteSlot(), 'a' + f, 100);
        ring.PublishFrame();
    }
    EXPECT_FALSE(ring.WriteEndMark(30));
    // After two frames in two slots writeIndex is back at slot 0, which still holds the unread
    // 'a'.
    EXPECT_EQ(FrameRing::kFull, ring.states[ring.writeIndex]);
    EXPECT_EQ('a', ring.slots[ring.writeIndex].get()[0]);
    EXPECT_FALSE(ring.endOfStream);

    ExpectEndMarkGivesUpForAnEndedConsumer(ring);

    // A consumer that takes the first frame makes room for the mark behind the second.
    ASSERT_TRUE(ring.WaitFrameReady(0));
    EXPECT_EQ('a', ring.ReadSlot()[0]);
    ring.ReleaseFrame();
    EXPECT_TRUE(ring.WriteEndMark(0));
    // endOfStream is set as soon as the mark is written, while 'b' is still unread. A consumer
    // must therefore go by AtEndMark, or it would lose the frames before the mark.
    EXPECT_TRUE(ring.endOfStream);
    ASSERT_TRUE(ring.WaitFrameReady(0));
    EXPECT_FALSE(ring.AtEndMark());
    EXPECT_EQ('b', ring.ReadSlot()[0]);
    ring.ReleaseFrame();
    ASSERT_TRUE(ring.WaitFrameReady(0));
    EXPECT_TRUE(ring.AtEndMark());
}

TEST(FrameRing, ClearLeavesTheWaitingAndSyncFlags) {
    FrameRing ring(nullptr, 3 * 100);
    ASSERT_TRUE(ring.Allocate(100));
    // Leaves a full slot and an end mark behind, so Clear has both states to reset.
    ring.PublishFrame();
    ring.WriteEndMark(0);
    ring.encoderDone = true;
    ring.videoWaiting = true;
    ring.syncActive = true;
    ring.Clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FrameRing::kFree, ring.states[i]);
    EXPECT_EQ(0, ring.writeIndex);
    EXPECT_FALSE(ring.endOfStream);
    // Clear resets encoderDone along with the slots, but videoWaiting and syncActive keep their
    // values.
    EXPECT_FALSE(ring.encoderDone);
    EXPECT_TRUE(ring.videoWaiting);
    EXPECT_TRUE(ring.syncActive);
}

}  // namespace
