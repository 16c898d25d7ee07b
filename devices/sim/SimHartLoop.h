#pragma once

#include "devices/sim/SimHartDevice.h"
#include "devices/sim/SimReply.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace devices::sim {

/// The field devices on one HART loop, found by their polling address. It starts with one
/// TPX-700 at address 0; tests add a second device to connect two instances or a wrong device.
/// All devices share the loop's clock.
class SimHartLoop {
public:
    explicit SimHartLoop(SimHartDevice::TimeSource now = {});

    /// The first device of the loop.
    SimHartDevice& device() { return *m_devices.front(); }
    /// Adds a device at `pollingAddress` and answers it.
    SimHartDevice& addDevice(int pollingAddress);
    /// The device that currently answers to `pollingAddress` (addresses change with command 6);
    /// nullptr when there is none. A loop carries a handful of devices, so a scan is enough.
    std::shared_ptr<SimHartDevice> deviceAt(int pollingAddress) const;
    const std::vector<std::shared_ptr<SimHartDevice>>& devices() const { return m_devices; }

    /// Sends one request to the device at `pollingAddress`; no answer when none is there.
    SimReply transact(int pollingAddress, int commandByte, std::span<const std::uint8_t> data);

private:
    SimHartDevice::TimeSource m_now;
    std::vector<std::shared_ptr<SimHartDevice>> m_devices;
};

} // namespace devices::sim
