#pragma once

#include "devices/sim/SimHartDevice.h"
#include "devices/sim/SimHartLoop.h"
#include "frame/HartChannel.h"

#include <memory>

namespace platform::async {
class Clock;
}

namespace testsupport {

/// The frame host's HART channel with a loop of simulated devices at its far end, both on the
/// test's clock (normally VirtualTimeTest::clock, whose dispatcher delivers the answers). Hand
/// communication() to the DTM; script the device through device().
class SimulatedFrameChannel {
public:
    explicit SimulatedFrameChannel(platform::async::Clock& clock);

    /// The first device of the loop (polling address 0).
    devices::sim::SimHartDevice& device() { return m_loop->device(); }
    devices::sim::SimHartLoop& loop() { return *m_loop; }
    const std::shared_ptr<devices::sim::SimHartLoop>& sharedLoop() const { return m_loop; }
    frame::HartChannel& channel() { return *m_channel; }
    std::shared_ptr<platform::fdt::IFdtCommunication> communication() const { return m_channel; }

private:
    std::shared_ptr<devices::sim::SimHartLoop> m_loop;
    std::shared_ptr<frame::HartChannel> m_channel;
};

} // namespace testsupport
