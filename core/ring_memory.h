// The memory of the rings' slots and chunks. Tests give the rings an
// allocator that fails on purpose; buffers are always released with free().
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using RingBuffer = std::unique_ptr<uint8_t, FreeDeleter>;
// Memory for one buffer of the given size, or null.
using RingAllocator = std::function<void*(size_t bytes)>;

inline RingBuffer AllocateRingBuffer(const RingAllocator& allocate, size_t bytes) {
    return RingBuffer(static_cast<uint8_t*>(allocate ? allocate(bytes) : std::malloc(bytes)));
}
