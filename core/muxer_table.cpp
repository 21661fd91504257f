/*
 * Keeps one multiplexer per type number, made by the installed factory and guarded by one mutex.
 * Setting a factory changes nothing until CreateMuxerTable runs. The table owns its objects: a
 * pointer from GetMuxer is good only until the table is next created or destroyed.
 */
#include "core/muxer_table.h"

#include <array>
#include <mutex>

namespace {

std::mutex g_mutex;
MuxerFactory g_factory{nullptr, nullptr};
std::array<CMuxer*, kMuxerCount> g_muxers{};
// The deleter of the factory that made the objects in the table.
void (*g_destroy)(CMuxer*) = nullptr;

// The caller must hold g_mutex, which cannot be locked twice by one thread.
void DestroyLocked() {
    for (CMuxer*& muxer : g_muxers) {
        if (muxer && g_destroy) g_destroy(muxer);
        muxer = nullptr;
    }
    g_destroy = nullptr;
}

}  // namespace

void SetMuxerFactory(const MuxerFactory& factory) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factory = factory;
}

int CreateMuxerTable() {
    std::lock_guard<std::mutex> lock(g_mutex);
    DestroyLocked();
    if (!g_factory.create) return 0;
    g_destroy = g_factory.destroy;
    for (int type = 0; type < kMuxerCount; ++type) {
        g_muxers[type] = g_factory.create(type);
        // One failure empties the whole table, so it is never left half filled.
        if (!g_muxers[type]) {
            DestroyLocked();
            return -1;
        }
    }
    return 0;
}

void DestroyMuxerTable() {
    std::lock_guard<std::mutex> lock(g_mutex);
    DestroyLocked();
}

CMuxer* GetMuxer(int type) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return type >= 0 && type < kMuxerCount ? g_muxers[type] : nullptr;
}
