// The machine number: a 32-bit value derived from the hardware address of the
// first physical network adapter, the same on every call and across boots.
#pragma once

#include "platform/network_adapters.h"

#include <cstdint>
#include <vector>

// The number used when the machine has no usable adapter.
constexpr uint32_t kFixedMachineId = 0x56454C51u;

// Caches the adapter list: 0, or -1 when the system cannot list them.
int LoadAdapterInfo();
void FreeAdapterInfo();
uint32_t GetMachineId();

// The adapter the number comes from: the first one in list order that is
// physical, not the loopback, and has a nonzero address of at least 6 bytes.
// Virtual adapters are skipped because the kernel may give them new random
// addresses at each boot. Null when there is none.
const NetworkAdapter* PickMachineAdapter(const std::vector<NetworkAdapter>& adapters);
// The number of an address, from its bytes 2 to 5.
uint32_t MachineIdFromAddress(const std::vector<uint8_t>& address);
