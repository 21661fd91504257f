// The machine's network adapters with their hardware addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NetworkAdapter {
    std::string name;
    std::vector<uint8_t> hardwareAddress;  // empty when the adapter has none
    bool loopback = false;
    bool physical = false;  // backed by a device, not made up by the kernel (bridges, ifb, veth, ...)
};

// The adapters in the system's order (by interface index); false when the
// system cannot list them.
bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters);
