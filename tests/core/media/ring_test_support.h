// Helpers of the ring tests.
#pragma once

#include "core/media/ring_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

inline int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A ring whose producer slot is full and whose consumer has ended gives up
// its end mark at once instead of waiting out the time-out.
template <typename Ring>
void ExpectEndMarkGivesUpForAnEndedConsumer(Ring& ring) {
    ring.encoderDone = true;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ring.WriteEndMark(60000)) << "nobody is left to read it";
    EXPECT_LT(MillisecondsSince(start), 30000);
    EXPECT_FALSE(ring.endOfStream);
    ring.encoderDone = false;
}

// A ring allocator that counts its calls, remembers the size of each buffer
// it handed out, and fails on purpose from a chosen call on: memory runs out
// for real only on machines these tests cannot make.
struct CountingAllocator {
    struct State {
        int calls = 0;
        int failAt = -1;  // the 0-based call that fails first; -1 never
        std::map<const void*, size_t> sizes;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    RingAllocator Allocator() const {
        return [state = state](size_t bytes) -> void* {
            int call = state->calls++;
            if (state->failAt >= 0 && call >= state->failAt) return nullptr;
            void* p = std::malloc(bytes);
            state->sizes[p] = bytes;
            return p;
        };
    }
    int calls() const { return state->calls; }
    void FailFrom(int call) { state->failAt = call; }
    void NeverFail() { state->failAt = -1; }
    size_t SizeOf(const void* p) const {
        auto it = state->sizes.find(p);
        return it == state->sizes.end() ? 0 : it->second;
    }
};
