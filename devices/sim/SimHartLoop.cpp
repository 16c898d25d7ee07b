#include "devices/sim/SimHartLoop.h"

namespace devices::sim {

SimHartLoop::SimHartLoop(SimHartDevice::TimeSource now) : m_now(std::move(now)) {
    m_devices.push_back(std::make_shared<SimHartDevice>(m_now));
}

SimHartDevice& SimHartLoop::addDevice(int pollingAddress) {
    auto device = std::make_shared<SimHartDevice>(m_now);
    device->setPollingAddress(pollingAddress);
    m_devices.push_back(device);
    return *device;
}

std::shared_ptr<SimHartDevice> SimHartLoop::deviceAt(int pollingAddress) const {
    for (const auto& device : m_devices)
        if (device->state().pollingAddress == pollingAddress)
            return device;
    return nullptr;
}

SimReply SimHartLoop::transact(int pollingAddress, int commandByte,
                               std::span<const std::uint8_t> data) {
    if (const auto device = deviceAt(pollingAddress))
        return device->answer(commandByte, data);
    return SimReply{};
}

} // namespace devices::sim
