/*
 * Checks how a machine number is derived from network adapters, first on made-up adapter lists and
 * then on the adapters of the machine that runs the test. The made-up lists go through
 * PickMachineAdapter, and fixed addresses go through MachineIdFromAddress. The second test joins
 * both steps and expects GetMachineId to give the same number. The loaded adapter list is shared
 * between calls, so that test frees it again at its end.
 */
#include "core/engine/machine_id.h"

#include <gtest/gtest.h>

namespace {

NetworkAdapter Adapter(const char* name, std::vector<uint8_t> address, bool loopback, bool physical) {
    return NetworkAdapter{name, std::move(address), loopback, physical};
}

TEST(MachineIdTest, FirstPhysicalAdapterWithAnAddressIsChosen) {
    const std::vector<uint8_t> eth0{0x02, 0xfc, 0x00, 0x00, 0x00, 0x01};
    const std::vector<uint8_t> eth1{0x00, 0x1b, 0x21, 0x3a, 0x4b, 0x5c};
    struct Case {
        const char* name;
        std::vector<NetworkAdapter> adapters;
        const char* chosen;  // null: none
    } cases[] = {
        // As this machine lists them: the loopback and two ifb adapters with random addresses first.
        {"virtual adapters first",
         {Adapter("lo", {0, 0, 0, 0, 0, 0}, true, false),
          Adapter("ifb0", {0xce, 0x96, 0xd0, 0x99, 0x61, 0x49}, false, false),
          Adapter("ifb1", {0xc2, 0xda, 0xd9, 0xee, 0x47, 0x9a}, false, false), Adapter("eth0", eth0, false, true),
          Adapter("eth1", eth1, false, true)},
         "eth0"},
        {"an all-zero or short address is none",
         {Adapter("eth0", {0, 0, 0, 0, 0, 0}, false, true), Adapter("ib0", {1, 2, 3}, false, true),
          Adapter("eth1", eth1, false, true)},
         "eth1"},
        {"only virtual adapters",
         {Adapter("lo", {0, 0, 0, 0, 0, 0}, true, false), Adapter("br0", eth1, false, false)},
         nullptr},
        {"no adapters", {}, nullptr},
    };
    for (const Case& c : cases) {
        const NetworkAdapter* chosen = PickMachineAdapter(c.adapters);
        if (c.chosen) {
            // Stops the test on null, because the next check reads through the pointer.
            ASSERT_NE(nullptr, chosen) << c.name;
            EXPECT_EQ(c.chosen, chosen->name) << c.name;
        } else {
            EXPECT_EQ(nullptr, chosen) << c.name;
        }
    }
    // eth0 is 02 fc 00 00 00 01, so the two addresses differ in bytes 0 and 1 only; equal numbers
    // show that those two have no effect.
    EXPECT_EQ(MachineIdFromAddress(eth0), MachineIdFromAddress({0xff, 0xff, 0x00, 0x00, 0x00, 0x01}))
        << "bytes 2 to 5 make the number";
    EXPECT_NE(MachineIdFromAddress(eth0), MachineIdFromAddress(eth1));
}

TEST(MachineIdTest, SameNumberOnEveryCallAndAfterReloading) {
    ASSERT_EQ(0, LoadAdapterInfo());
    uint32_t first = GetMachineId();
    EXPECT_EQ(first, GetMachineId());
    FreeAdapterInfo();
    EXPECT_EQ(first, GetMachineId()) << "reloads the list when needed";
    std::vector<NetworkAdapter> adapters;
    ASSERT_TRUE(ListNetworkAdapters(adapters));
    const NetworkAdapter* adapter = PickMachineAdapter(adapters);
    // The hardware is not known beforehand, so the expected number is worked out from a fresh
    // listing; where no adapter qualifies, the fixed number must come back.
    EXPECT_EQ(adapter ? MachineIdFromAddress(adapter->hardwareAddress) : kFixedMachineId, first);
    FreeAdapterInfo();
}

}  // namespace
