/*
 * Lists the machine's network adapters and checks that a loopback adapter is among them and that
 * none of that kind is marked physical.
 */
#include "platform/network_adapters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NetworkAdaptersTest, LoopbackIsListedAndNotPhysical) {
    std::vector<NetworkAdapter> adapters;
    ASSERT_TRUE(ListNetworkAdapters(adapters));
    bool sawLoopback = false;
    for (const NetworkAdapter& a : adapters)
        if (a.loopback) {
            sawLoopback = true;
            EXPECT_FALSE(a.physical) << a.name;
        }
    // Without this check an empty list would pass.
    EXPECT_TRUE(sawLoopback);
}

}  // namespace
