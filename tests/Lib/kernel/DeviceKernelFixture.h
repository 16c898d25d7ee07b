#pragma once

// The kernel on the sample DD with a command channel that exchanges with the simulated device,
// for tests that follow a value from the kernel to the device and back.
#include "tests/Lib/kernel/KernelFixture.h"

#include "Lib/comm/CCommunicationObject.h"
#include "devices/sim/SimHartDevice.h"
#include "tests/support/SampleDD.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kerneltest {

/// A command channel that encodes the request, lets the simulated device answer and decodes
/// the reply into the transaction, as the real channel does for one exchange.
class DeviceChannel : public testsupport::StubCommWrapper {
public:
    devices::sim::SimHartDevice device;
    std::weak_ptr<platform::hart::IDDComponents> set;

    bool Emulate() override { return false; }
    std::int32_t LastResult() override { return m_result; }
    void SetLastResult(std::int32_t result) override { m_result = result; }
    platform::hart::StatusByteArray LastStatus() override { return m_status; }

    /// Asynchronous transactions handed over and not yet answered, in order.
    std::vector<std::shared_ptr<platform::hart::DDTransactionDef>> pending;
    /// A command whose synchronous exchange raises, as a broken channel would.
    int raiseOn = -1;

    bool ExecuteCommand(std::int16_t number, platform::hart::DDTransaction& transaction) override {
        if (number == raiseOn)
            throw platform::com::ComError(platform::com::E_FAIL, "DeviceChannel", "broken");
        exchange(number, transaction);
        return true;
    }
    bool
    AsyncExecuteCommand(const std::shared_ptr<platform::hart::DDTransactionDef>& trans) override {
        pending.push_back(trans);
        return false;
    }
    /// Answers the pending transactions as the channel does when their replies come in: the
    /// reply is decoded into the transaction and the kernel is told it has ended.
    void finishPending(platform::hart::IDDKernel& kernel) {
        const auto started = std::exchange(pending, {});
        for (const auto& trans : started) {
            exchange(trans->Command().Number(), *trans->Transaction());
            kernel.AsyncExecuteCommandEnd(trans);
        }
    }

private:
    void exchange(std::int16_t number, platform::hart::DDTransaction& transaction) {
        lib::CCommunicationObject exchange;
        exchange.SetComponents(set.lock());
        exchange.SetNumber(number);
        exchange.SetTransaction(transaction);
        exchange.BuildRequestData();
        const auto& request = exchange.RequestData().bytes();
        const auto reply = device.answer(number > 255 ? 31 : number, request);
        m_status = {0, 0, 0};
        if (reply.kind == devices::sim::ReplyKind::None) {
            m_result = -4;
            return;
        }
        m_result = 0;
        if (reply.kind == devices::sim::ReplyKind::CommError)
            m_status[1] = reply.responseCode;
        else
            m_status[0] = reply.responseCode;
        m_status[2] = reply.deviceStatus;
        std::vector<std::uint8_t> bytes{reply.responseCode, reply.deviceStatus};
        bytes.insert(bytes.end(), reply.data.begin(), reply.data.end());
        // Like the channel, decode only a reply that carries data; an error code comes bare.
        if (reply.kind == devices::sim::ReplyKind::Data && !reply.data.empty()) {
            exchange.ResponseData().setBytes(std::move(bytes));
            exchange.ReadReply();
            transaction = *exchange.Transaction();
        } else {
            // A bare reply still leaves its status bytes in reply items 1 and 2.
            auto& items = transaction.ReplyItems();
            const std::uint8_t status[] = {reply.responseCode, reply.deviceStatus};
            for (std::int32_t position = 1; position <= 2 && position <= items.Count(); ++position)
                if (auto& item = items.Item(position); item.Variable())
                    item.Variable()->SetValue(platform::com::Variant(status[position - 1]));
        }
    }

    std::int32_t m_result = 100;
    platform::hart::StatusByteArray m_status{0, 0, 0};
};

class DeviceComponents : public TestComponents {
public:
    std::shared_ptr<DeviceChannel> device = std::make_shared<DeviceChannel>();
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return device; }
    /// The sample DD's own information, so that its optimisation file can be read.
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return testsupport::createSampleKernelInformation();
    }
};

/// The kernel initialised on the sample DD in a component set whose channel reaches the
/// simulated device. A test that needs a clean data set calls TearDown(), replaces the members
/// and calls SetUp() again.
class DeviceKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        set->kernel = kernel;
        set->db = db;
        set->gui = gui;
        set->device->set = set;
        kernel->SetComponentModel(set);
        db->SetComponentModel(set);
        gui->SetComponentModel(set);
        kernel->InitializeDB("SamplePT7.DDDataModel");
        gui->traceLog->clear();
    }
    void TearDown() override { kernel->SetComponentModel(nullptr); }

    devices::sim::SimHartDevice& device() { return set->device->device; }

    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CHARTKernel> kernel = std::make_shared<lib::CHARTKernel>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::shared_ptr<HandlerAwareGuiBridge> gui = std::make_shared<HandlerAwareGuiBridge>();
    std::shared_ptr<DeviceComponents> set = std::make_shared<DeviceComponents>();
};

} // namespace kerneltest
