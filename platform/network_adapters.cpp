/*
 * Turns the AF_PACKET entries of getifaddrs into adapters; an interface's IP entries are skipped,
 * so several addresses do not repeat it.
 */
#include "platform/network_adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
    adapters.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may carry no address, so the pointer is tested before the family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetworkAdapter adapter;
        adapter.name = entry->ifa_name;
        adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
        adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // Sysfs gives an interface a device entry only when a device backs it; lo has none.
        adapter.physical = access(("/sys/class/net/" + adapter.name + "/device").c_str(), F_OK) == 0;
        adapters.push_back(std::move(adapter));
    }
    freeifaddrs(list);
    return true;
}
