#pragma once

#include "tests/support/KernelComponents.h"
#include "tests/support/StubCommWrapper.h"

#include "devices/sim/SimHartDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport {

/// A command channel that encodes the request, lets the simulated device answer and decodes the
/// reply into the transaction, as the library's channel does for one exchange, without a frame
/// in between. Synchronous commands are answered at once; asynchronous ones wait in `pending`
/// until finishPending(). A device that stays silent gives result -4.
class DeviceChannel : public StubCommWrapper {
public:
    devices::sim::SimHartDevice device;

    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& set) override {
        m_set = set;
    }
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        return m_set.lock();
    }
    bool Emulate() override { return false; }
    std::int32_t LastResult() override { return m_result; }
    void SetLastResult(std::int32_t result) override { m_result = result; }
    platform::hart::StatusByteArray LastStatus() override { return m_status; }

    /// Asynchronous transactions handed over and not yet answered, in order.
    std::vector<std::shared_ptr<platform::hart::DDTransactionDef>> pending;
    /// A command whose synchronous exchange raises, as a broken channel would.
    int raiseOn = -1;

    bool ExecuteCommand(std::int16_t number, platform::hart::DDTransaction& transaction) override;
    bool
    AsyncExecuteCommand(const std::shared_ptr<platform::hart::DDTransactionDef>& trans) override {
        pending.push_back(trans);
        return false;
    }
    /// Answers the pending transactions as the channel does when their replies come in: the
    /// reply is decoded into the transaction and the kernel is told it has ended.
    void finishPending(platform::hart::IDDKernel& kernel);

private:
    void exchange(std::int16_t number, platform::hart::DDTransaction& transaction);

    std::weak_ptr<platform::hart::IDDComponents> m_set;
    std::int32_t m_result = 100;
    platform::hart::StatusByteArray m_status{0, 0, 0};
};

/// The kernel's component set whose channel reaches the simulated device, with the sample DD's
/// own information (so that its optimisation file is read).
class DeviceComponents : public KernelComponents {
public:
    std::shared_ptr<DeviceChannel> device = std::make_shared<DeviceChannel>();
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return device; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override;
};

} // namespace testsupport
