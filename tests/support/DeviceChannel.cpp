#include "tests/support/DeviceChannel.h"

#include "tests/support/SampleDD.h"

#include "Lib/comm/CCommunicationObject.h"
#include "platform/com/ComError.h"
#include "platform/hart/IDDKernel.h"

#include <utility>

namespace testsupport {

bool DeviceChannel::ExecuteCommand(std::int16_t number,
                                   platform::hart::DDTransaction& transaction) {
    if (number == raiseOn)
        throw platform::com::ComError(platform::com::E_FAIL, "DeviceChannel", "broken");
    exchange(number, transaction);
    return true;
}

void DeviceChannel::finishPending(platform::hart::IDDKernel& kernel) {
    const auto started = std::exchange(pending, {});
    for (const auto& trans : started) {
        exchange(trans->Command().Number(), *trans->Transaction());
        kernel.AsyncExecuteCommandEnd(trans);
    }
}

void DeviceChannel::exchange(std::int16_t number, platform::hart::DDTransaction& transaction) {
    lib::CCommunicationObject exchange;
    exchange.SetComponents(m_set.lock());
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

std::shared_ptr<platform::hart::KernelInformation> DeviceComponents::KernelInformation() {
    return createSampleKernelInformation();
}

} // namespace testsupport
