/*
 * Checks that a loop of simulated devices finds a device by the polling address it holds at that
 * moment, so a command 6 sent through the loop moves it from address 5 to 7.
 */
#include "devices/sim/SimHartLoop.h"

#include <gtest/gtest.h>

namespace {

using devices::sim::ReplyKind;
using devices::sim::SimHartLoop;

TEST(SimHartLoop, FindsDevicesByTheirCurrentAddress) {
    SimHartLoop loop;
    auto& second = loop.addDevice(5);
    EXPECT_EQ(loop.deviceAt(0).get(), &loop.device());
    EXPECT_EQ(loop.deviceAt(5).get(), &second);
    EXPECT_EQ(loop.deviceAt(7), nullptr);

    const std::uint8_t newAddress[] = {7, 0};
    EXPECT_EQ(loop.transact(5, 6, newAddress).responseCode, 0);
    EXPECT_EQ(loop.deviceAt(7).get(), &second);
    EXPECT_EQ(loop.transact(5, 0, {}).kind, ReplyKind::None) << "nobody is left at address 5";
}

} // namespace
