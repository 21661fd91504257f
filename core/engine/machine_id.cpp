/*
 * Derives the machine number from a list of network adapters that is read once and then kept. The
 * list is loaded by LoadAdapterInfo or on the first GetMachineId, and one mutex guards it until
 * FreeAdapterInfo drops it.
 */
#include "core/engine/machine_id.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

std::mutex g_mutex;
std::optional<std::vector<NetworkAdapter>> g_adapters;

// The caller must hold g_mutex. GetMachineId uses this instead of LoadAdapterInfo because locking
// the same mutex twice would deadlock.
int LoadLocked() {
    if (g_adapters) return 0;
    std::vector<NetworkAdapter> adapters;
    // A failed listing leaves the cache unset, so the next call tries again; an empty list that
    // was read successfully is kept.
    if (!ListNetworkAdapters(adapters)) return -1;
    g_adapters = std::move(adapters);
    return 0;
}

}  // namespace

int LoadAdapterInfo() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return LoadLocked();
}

void FreeAdapterInfo() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_adapters.reset();
}

const NetworkAdapter* PickMachineAdapter(const std::vector<NetworkAdapter>& adapters) {
    for (const NetworkAdapter& adapter : adapters) {
        const std::vector<uint8_t>& address = adapter.hardwareAddress;
        bool blank = std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
        if (adapter.physical && !adapter.loopback && address.size() >= 6 && !blank) return &adapter;
    }
    return nullptr;
}

uint32_t MachineIdFromAddress(const std::vector<uint8_t>& address) {
    // FNV-1a over the bytes that tell adapters of one maker apart.
    uint32_t hash = 2166136261u;
    // Bytes 0 and 1 are left out. A 4-byte address mixes in only bytes 2 and 3, and one of two
    // bytes or fewer returns the starting value.
    for (size_t i = 2; i < 6 && i < address.size(); ++i) hash = (hash ^ address[i]) * 16777619u;
    return hash;
}

uint32_t GetMachineId() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (LoadLocked() != 0) return kFixedMachineId;
    const NetworkAdapter* adapter = PickMachineAdapter(*g_adapters);
    return adapter ? MachineIdFromAddress(adapter->hardwareAddress) : kFixedMachineId;
}
