/*
 * Answers an emulator record by one transaction on the simulated loop, turning its hex request
 * into bytes and the reply back into hex.
 */
#include "frame/EmulatedLoop.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/emul/CommunicationData.h"
#include "platform/hart/ByteBuffer.h"

namespace frame {

namespace {

constexpr int kExtendedCommand = 31;

} // namespace

EmulatedLoop::EmulatedLoop(std::shared_ptr<devices::sim::SimHartLoop> loop)
    : m_loop(std::move(loop)) {}

void EmulatedLoop::answer(platform::emul::CommunicationData& record) {
    platform::hart::ByteBuffer request;
    if (!record.RequestData().empty())
        request.putHex(0, -1, record.RequestData());
    // Command 768, for example, is sent as 31. Only the number is replaced here: the request data
    // must already start with the extended number.
    const int command = record.Command() > 255 ? kExtendedCommand : record.Command();
    const auto reply = m_loop->transact(record.PollingAddr(), command, request.bytes());
    if (reply.kind == devices::sim::ReplyKind::None)
        throw platform::com::ComError(platform::com::E_FAIL, "EmulatedLoop",
                                      "no device answered command " +
                                          std::to_string(record.Command()) + " at address " +
                                          std::to_string(record.PollingAddr()));
    // The response code and the device status go ahead of the data, so a reply without data still
    // gives two bytes.
    std::vector<std::uint8_t> bytes{reply.responseCode, reply.deviceStatus};
    bytes.insert(bytes.end(), reply.data.begin(), reply.data.end());
    record.SetResponseData(platform::hart::ByteBuffer(std::move(bytes)).getHex(0, -1));
    record.SetResponseType(0);
}

} // namespace frame
