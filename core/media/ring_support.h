// What the frame ring and the audio ring share: the memory of their slots
// and chunks, and how an end mark is placed.
#pragma once

#include "core/media/auto_reset_event.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using RingBuffer = std::unique_ptr<uint8_t, FreeDeleter>;
// Memory for one buffer of the given size, or null. Tests give the rings an
// allocator that fails on purpose; buffers are always released with free().
using RingAllocator = std::function<void*(size_t bytes)>;

// The state word of a slot that holds the end of the stream.
constexpr int32_t kRingEndMark = -1;

inline RingBuffer AllocateRingBuffer(const RingAllocator& allocate, size_t bytes) {
    return RingBuffer(static_cast<uint8_t*>(allocate ? allocate(bytes) : std::malloc(bytes)));
}

// Puts the end mark into a slot's state word once the consumer has freed
// the slot, sets endOfStream and wakes the consumer. A full slot is never
// overwritten: false when it stays full for the time-out or the consumer has
// ended (consumerDone), for then nobody would read the mark.
inline bool PlaceEndMark(std::atomic<int32_t>& state, AutoResetEvent& freed, AutoResetEvent& ready,
                         const std::atomic<bool>& consumerDone, std::atomic<bool>& endOfStream, int timeoutMs) {
    constexpr int kConsumerPollMs = 50;  // consumerDone comes without an event
    auto isFree = [&state] { return state.load(std::memory_order_acquire) == 0; };
    WaitUntilReady(freed, timeoutMs, kConsumerPollMs, [&] { return isFree() || consumerDone; });
    if (!isFree()) return false;
    state.store(kRingEndMark, std::memory_order_release);
    endOfStream = true;
    ready.Set();
    return true;
}
