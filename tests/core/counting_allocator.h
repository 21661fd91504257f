// A ring allocator for tests that counts its calls, remembers the size of
// each buffer it handed out, and fails on purpose from a chosen call on.
// Memory runs out for real only on machines these tests cannot make.
#pragma once

#include "core/ring_memory.h"

#include <cstdlib>
#include <map>
#include <memory>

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
