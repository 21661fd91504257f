/*
 * Passes whole frames from one writing side to one reading side through a circle of slots whose
 * number follows from a memory budget. The writer goes through WaitSlotFree, WriteSlot and
 * PublishFrame, the reader through WaitFrameReady, AtEndMark, ReadSlot and ReleaseFrame. A slot's
 * state word decides whose it is. Buffers outlive a pass, so the next one with the same frame size
 * reuses them.
 */
#include "core/media/frame_ring.h"

#include "core/media/color_space.h"

FrameRing::FrameRing(Task* task, uint64_t cacheBytes, RingAllocator allocate)
    : task(task), cacheBytes(cacheBytes), allocate_(std::move(allocate)) {}

FrameRing::~FrameRing() { slotCount = 0; }

bool FrameRing::Allocate(int32_t size) {
    if (size <= 0) {
        slotCount = 0;
        return false;
    }
    uint64_t wanted = cacheBytes / static_cast<uint64_t>(size);
    // A budget of 1,000,000 bytes holds 8 frames of 115,200; one smaller than a frame still gets
    // one slot. The padding is not counted.
    int32_t count = wanted < 1 ? 1 : wanted > kMaxSlots ? kMaxSlots : static_cast<int32_t>(wanted);
    // Every buffer the ring holds is frameSize bytes long, also after a failed
    // pass, so a later pass never takes a smaller buffer for its frames.
    if (size != frameSize) {
        for (RingBuffer& slot : slots) slot.reset();
        frameSize = size;
    }
    for (int32_t i = 0; i < count; ++i) {
        states[i].store(kFree, std::memory_order_relaxed);
        if (slots[i]) continue;
        slots[i] = AllocateRingBuffer(allocate_, static_cast<size_t>(size) + kFramePadding);
        if (!slots[i]) {
            // When memory runs out, about a quarter of the slots is given back: a failure at slot
            // 10 keeps 10 / 4 * 3 = 6 and frees 6 to 9. Below slot 4 nothing is kept and the call
            // fails.
            int32_t kept = i / 4 * 3;
            for (int32_t j = kept; j < i; ++j) slots[j].reset();
            slotCount = kept;
            return kept > 0;
        }
    }
    slotCount = count;
    return true;
}

void FrameRing::Clear() {
    for (auto& state : states) state.store(kFree, std::memory_order_relaxed);
    readIndex = 0;
    writeIndex = 0;
    endOfStream = false;
    encoderDone = false;
}

bool FrameRing::WaitSlotFree(int timeoutMs) {
    if (!HasSlot(writeIndex)) return false;
    return WaitUntilReady(slotFreed, timeoutMs, timeoutMs, [this] { return StateAt(writeIndex) == kFree; });
}

uint8_t* FrameRing::WriteSlot() const { return HasSlot(writeIndex) ? slots[writeIndex].get() : nullptr; }

void FrameRing::PublishFrame() {
    if (!HasSlot(writeIndex)) return;
    // The release store comes before the signal, so a reader that finds the slot full also sees
    // the whole frame.
    states[writeIndex].store(kFull, std::memory_order_release);
    frameReady.Set();
    writeIndex = (writeIndex + 1) % slotCount;
}

bool FrameRing::WriteEndMark(int timeoutMs) {
    if (!HasSlot(writeIndex)) return false;
    return PlaceEndMark(states[writeIndex], slotFreed, frameReady, encoderDone, endOfStream, timeoutMs);
}

bool FrameRing::WaitFrameReady(int timeoutMs) {
    if (!HasSlot(readIndex)) return false;
    // Anything but free ends the wait, the end mark included, so ask AtEndMark before reading the
    // slot as a frame.
    return WaitUntilReady(frameReady, timeoutMs, timeoutMs, [this] { return StateAt(readIndex) != kFree; });
}

bool FrameRing::AtEndMark() const { return HasSlot(readIndex) && StateAt(readIndex) == kEndMark; }

const uint8_t* FrameRing::ReadSlot() const { return HasSlot(readIndex) ? slots[readIndex].get() : nullptr; }

void FrameRing::ReleaseFrame() {
    if (!HasSlot(readIndex)) return;
    states[readIndex].store(kFree, std::memory_order_release);
    slotFreed.Set();
    readIndex = (readIndex + 1) % slotCount;
}

void FrameRing::ReleaseEndMark() {
    // Unlike ReleaseFrame this neither signals the writer nor moves readIndex.
    if (HasSlot(readIndex)) states[readIndex].store(kFree, std::memory_order_release);
}
