/*
 * Keeps the shared multiplexers and their factory under one mutex. CreateMuxerTable empties the
 * old table, fills a local array and publishes it only when complete, so GetMuxer never sees a
 * half-made table. The factory must be installed first, and users of a pointer from GetMuxer must
 * be done with it before the table is destroyed.
 */
#include "core/job/muxer_table.h"

#include <array>
#include <mutex>
#include <utility>

namespace {

using MuxerArray = std::array<CMuxer*, kMuxerCount>;

std::mutex g_mutex;
MuxerFactory g_factory{nullptr, nullptr};
MuxerArray g_muxers{};
// The deleter of the factory that made the objects in the table.
void (*g_destroy)(CMuxer*) = nullptr;

// Outside the lock: a multiplexer's destructor may close its child process.
void DestroyAll(MuxerArray& muxers, void (*destroy)(CMuxer*)) {
    for (CMuxer*& muxer : muxers) {
        if (muxer && destroy) destroy(muxer);
        muxer = nullptr;
    }
}

}  // namespace

void SetMuxerFactory(const MuxerFactory& factory) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factory = factory;
}

int CreateMuxerTable() {
    DestroyMuxerTable();
    MuxerFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied so that create runs without the lock held.
        factory = g_factory;
    }
    if (!factory.create) return 0;
    MuxerArray made{};
    for (int type = 0; type < kMuxerCount; ++type) {
        made[type] = factory.create(type);
        if (!made[type]) {
            DestroyAll(made, factory.destroy);
            return -1;
        }
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_muxers = made;
    g_destroy = factory.destroy;
    return 0;
}

void DestroyMuxerTable() {
    MuxerArray muxers{};
    void (*destroy)(CMuxer*) = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // After the swap GetMuxer answers null, and a second destroy finds nothing left to delete.
        std::swap(muxers, g_muxers);
        std::swap(destroy, g_destroy);
    }
    DestroyAll(muxers, destroy);
}

CMuxer* GetMuxer(int type) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return type >= 0 && type < kMuxerCount ? g_muxers[type] : nullptr;
}
