/*
 * Builds the simulated loop first and the channel over it second, an order set by the members'
 * declaration order in the class.
 */
#include "tests/support/SimulatedFrameChannel.h"

#include "platform/async/Clock.h"

namespace testsupport {

// The loop's time source holds the clock by reference, so the clock must outlive the loop.
SimulatedFrameChannel::SimulatedFrameChannel(platform::async::Clock& clock)
    : m_loop(std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); })),
      m_channel(std::make_shared<frame::HartChannel>(m_loop)) {}

} // namespace testsupport
