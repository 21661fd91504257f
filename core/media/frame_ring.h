// The bounded ring of raw video frames between a job's video decode thread
// (the one producer) and its video encode thread (the one consumer). A slot
// is handed over by its state word: the producer fills a free slot and then
// publishes it, the consumer empties it and sets it free; the two events only
// wake the waiting side, which then looks at the state word again.
#pragma once

#include "core/media/auto_reset_event.h"
#include "core/media/ring_support.h"

#include <array>
#include <atomic>
#include <cstdint>

struct Task;

class FrameRing {
public:
    static constexpr int kMaxSlots = 1024;
    // Slot states.
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kFull = 1;
    static constexpr int32_t kEndMark = kRingEndMark;

    FrameRing(Task* task, uint64_t cacheBytes, RingAllocator allocate = nullptr);
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;
    ~FrameRing();

    // Sizes the slots for one pass: cacheBytes / frameSize of them, 1 to 1024,
    // reusing buffers of the same size. Each slot has kFramePadding bytes
    // beyond the frame, so a frame can be converted straight into it. When memory runs out at slot i, only
    // (i / 4) x 3 are kept, leaving memory for the rest of the system. False
    // when no slot is left (or the frame size is not positive).
    bool Allocate(int32_t frameSize);
    // Before a run: every slot free, both indexes 0, the end flags cleared.
    void Clear();

    // Producer. Waits until the slot at writeIndex is free; false on a
    // time-out or when the ring has no slots.
    bool WaitSlotFree(int timeoutMs);
    // The slot at writeIndex; null when the ring has none.
    uint8_t* WriteSlot() const;
    // Publishes the filled slot, wakes the consumer and moves on.
    void PublishFrame();
    // Puts the end mark into the slot at writeIndex once it is free, and sets
    // endOfStream. A full slot is never overwritten: false when the slot stays
    // full for the time-out or the consumer has already ended.
    bool WriteEndMark(int timeoutMs);

    // Consumer. Waits until the slot at readIndex holds a frame or the end
    // mark; false on a time-out or when the ring has no slots.
    bool WaitFrameReady(int timeoutMs);
    bool AtEndMark() const;
    // The slot at readIndex; null when the ring has none.
    const uint8_t* ReadSlot() const;
    // Sets the consumed slot free, wakes the producer and moves on.
    void ReleaseFrame();
    // Sets the end mark's slot free; the index stays on it.
    void ReleaseEndMark();

    Task* task;
    std::array<RingBuffer, kMaxSlots> slots;
    std::array<std::atomic<int32_t>, kMaxSlots> states{};
    int32_t frameSize = 0;
    int32_t slotCount = 0;
    AutoResetEvent frameReady;
    AutoResetEvent slotFreed;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    std::atomic<bool> videoWaiting{false};
    std::atomic<bool> endOfStream{false};
    std::atomic<bool> encoderDone{false};
    uint64_t cacheBytes;
    std::atomic<uint64_t> heartbeat{0};
    std::atomic<bool> syncActive{false};

private:
    bool HasSlot(int32_t index) const { return index >= 0 && index < slotCount; }
    int32_t StateAt(int32_t index) const { return states[index].load(std::memory_order_acquire); }

    RingAllocator allocate_;
};
