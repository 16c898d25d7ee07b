// Device commands of the builtin library: the command lookup by number, the status bytes of a
// reply, the abort and retry masks, the repeat loop and the more-status command 48.
#include "Lib/builtins/CDDBuiltinLib.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <string>
#include <vector>

namespace lib {

using platform::hart::DDByteArray;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDTransaction;
using platform::hart::IDDCommWrapper;
using platform::hart::StatusByteArray;

namespace {

constexpr std::int32_t kHandlingIgnore = 0;
constexpr std::int32_t kHandlingAbort = 1;
constexpr std::int32_t kHandlingRetry = 2;

/// LastResult of the channel when no device answered.
constexpr std::int32_t kNoDevice = -3;
/// Result a builtin answers when it sent nothing because the DD lacks the command.
constexpr std::int32_t kNotSent = -1;

/// Positions of the three status bytes; the mask pair of byte k starts at 2k.
constexpr int kResponseCodeByte = 0;
constexpr int kCommStatusByte = 1;
constexpr int kDeviceStatusByte = 2;

/// Bit 7 of the first reply byte: the byte holds communication errors, not a response code.
constexpr std::uint8_t kCommErrorFlag = 0x80;
/// Every response code (the seven bits a response code has).
constexpr std::uint8_t kAllResponseCodes = 0x7F;
/// Device status bit "more status available": command 48 has news.
constexpr std::uint8_t kMoreStatusAvailable = 0x10;
constexpr std::int16_t kMoreStatusCommand = 48;
constexpr std::size_t kXmtrDataBytes = 25;

std::uint8_t* maskPair(CDDBuiltinLib::StatusMasks& masks, int statusByte) {
    return masks.data() + 2 * statusByte;
}

std::shared_ptr<IDDCommWrapper> channelOf(platform::hart::IDDComponents& set) {
    auto channel = set.HARTComm();
    if (!channel)
        throw ComError(E_POINTER, "CDDBuiltinLib", "the component set has no command channel");
    return channel;
}

/// The masks are evaluated on a copy of exactly three bytes, so that a caller's buffer of
/// another size never decides (or breaks) the evaluation.
DDByteArray statusBuffer(const StatusByteArray& status) {
    DDByteArray buffer(status.size());
    buffer.Fill(std::vector<std::uint8_t>(status.begin(), status.end()));
    return buffer;
}

} // namespace

// --- masks ------------------------------------------------------------------------------------

void CDDBuiltinLib::SetMaskBits(std::uint8_t* maskPair, std::uint8_t Mask, std::int32_t Handling) {
    std::uint8_t& abortMask = maskPair[0];
    std::uint8_t& retryMask = maskPair[1];
    const auto cleared = static_cast<std::uint8_t>(~Mask);
    switch (Handling) {
    case kHandlingIgnore:
        abortMask &= cleared;
        retryMask &= cleared;
        break;
    case kHandlingAbort:
        abortMask |= Mask;
        retryMask &= cleared;
        break;
    case kHandlingRetry:
        abortMask &= cleared;
        retryMask |= Mask;
        break;
    default:
        // An unknown handling leaves the masks as they are: a DD typo must not clear them.
        break;
    }
}

void CDDBuiltinLib::SetRespCode(std::uint8_t Mask, std::int32_t Handling) {
    SetMaskBits(maskPair(m_StatusMasks, kResponseCodeByte), Mask, Handling);
}

void CDDBuiltinLib::SetAllRespCode(std::int32_t Handling) {
    SetMaskBits(maskPair(m_StatusMasks, kResponseCodeByte), kAllResponseCodes, Handling);
}

void CDDBuiltinLib::SetCommStatus(std::uint8_t Mask, std::int32_t Handling) {
    SetMaskBits(maskPair(m_StatusMasks, kCommStatusByte), Mask, Handling);
}

void CDDBuiltinLib::SetDeviceStatus(std::uint8_t Mask, std::int32_t Handling) {
    SetMaskBits(maskPair(m_StatusMasks, kDeviceStatusByte), Mask, Handling);
}

void CDDBuiltinLib::SetXmtrRespCode(std::uint8_t Mask, std::int32_t Handling) {
    SetMaskBits(maskPair(m_XmtrStatusMasks, kResponseCodeByte), Mask, Handling);
}

void CDDBuiltinLib::SetXmtrAllRespCode(std::int32_t Handling) {
    SetMaskBits(maskPair(m_XmtrStatusMasks, kResponseCodeByte), kAllResponseCodes, Handling);
}

void CDDBuiltinLib::SetXmtrCommStatus(std::uint8_t Mask, std::int32_t Handling) {
    SetMaskBits(maskPair(m_XmtrStatusMasks, kCommStatusByte), Mask, Handling);
}

void CDDBuiltinLib::SetXmtrDeviceStatus(std::uint8_t Mask, std::int32_t Handling) {
    SetMaskBits(maskPair(m_XmtrStatusMasks, kDeviceStatusByte), Mask, Handling);
}

void CDDBuiltinLib::SetXmtrData(std::uint8_t ByteNr, std::uint8_t Mask, std::int32_t Handling) {
    if (ByteNr >= kXmtrDataBytes)
        throw ComError(kSubscriptOutOfRange, "CDDBuiltinLib.SetXmtrData",
                       "data byte " + std::to_string(ByteNr) + " outside 0.." +
                           std::to_string(kXmtrDataBytes - 1));
    SetMaskBits(m_XmtrDataMasks.data() + 2 * ByteNr, Mask, Handling);
}

void CDDBuiltinLib::SetXmtrAllData(std::int32_t Handling) {
    for (std::size_t byte = 0; byte < kXmtrDataBytes; ++byte)
        SetMaskBits(m_XmtrDataMasks.data() + 2 * byte, 0xFF, Handling);
}

void CDDBuiltinLib::SetNoDevice(std::int32_t Handling) {
    m_NoDeviceHandling = Handling;
}

void CDDBuiltinLib::SetXmtrNoDevice(std::int32_t Handling) {
    m_XmtrNoDeviceHandling = Handling;
}

void CDDBuiltinLib::SETNUMBEROFRETRIES(std::int16_t RetryCount) {
    m_RetryCount = RetryCount;
}

void CDDBuiltinLib::EvaluateStatusMasks(const StatusMasks& masks, const DDByteArray& status) {
    bool retry = false;
    for (int byte = kResponseCodeByte; byte <= kDeviceStatusByte; ++byte) {
        const auto value = status.Item(byte);
        if (value & masks[2 * byte])
            m_IsAbort = true;
        if (value & masks[2 * byte + 1])
            retry = true;
    }
    m_IsRetry = retry;
    // A missing device is judged by the one handling the DD set with SetNoDevice, whichever
    // command was sent.
    if (m_BiRc == kNoDevice) {
        if (m_NoDeviceHandling == kHandlingAbort)
            m_IsAbort = true;
        else if (m_NoDeviceHandling == kHandlingRetry)
            m_IsRetry = true;
    }
}

// --- lookup and status bytes ------------------------------------------------------------------

std::optional<CDDBuiltinLib::DDObjectRef>
CDDBuiltinLib::FindCommandByNumber(std::int16_t CmdNumber) {
    if (CmdNumber == m_CachedCommandNumber)
        return m_CachedCommand;
    const auto database = WorkerDB();
    const auto kernel = RawKernel();
    // The number of a command is one of its computed attributes, so every command is asked of
    // the kernel in turn; the cache spares a method that sends one command in a loop the walk.
    for (auto position = database->FindNextObject(1, DDObjectKind::Command); position != -1;
         position = database->FindNextObject(position + 1, DDObjectKind::Command)) {
        const auto definition = database->Object(position).ObjectDefinition();
        const auto command = kernel->GetSafeCommand(definition);
        if (!command || command->Number() != CmdNumber)
            continue;
        m_CachedCommandNumber = CmdNumber;
        m_CachedCommand = definition;
        return definition;
    }
    return std::nullopt;
}

StatusByteArray CDDBuiltinLib::BuildStatusBytes(const DDTransaction& Transaction) {
    const auto itemByte = [&](std::int32_t position) -> std::uint8_t {
        const DDDataItem& item = Transaction.ReplyItems().Item(position);
        switch (item.Kind()) {
        case DDDataItemKind::Reference:
            if (item.Variable())
                return item.Variable()->Value().toByte();
            // An item the kernel left unbound: its variable's value as the database holds it.
            if (item.Reference())
                if (const auto entry = WorkerDB()->ReadObject(*item.Reference()))
                    return entry->MakeVariable().Value().toByte();
            return 0;
        case DDDataItemKind::Constant:
            return item.ConstantValue().toByte();
        default:
            return 0;
        }
    };
    const auto first = itemByte(1);
    const auto deviceStatus = itemByte(2);
    if (first & kCommErrorFlag)
        return {0, first, deviceStatus};
    return {first, 0, deviceStatus};
}

// --- sending ----------------------------------------------------------------------------------

std::optional<DDCommand> CDDBuiltinLib::PrepareCommand(std::int16_t CmdNumber,
                                                       std::optional<std::int16_t> Transaction,
                                                       std::int16_t& TransactionNumber) {
    const auto definition = FindCommandByNumber(CmdNumber);
    if (!definition) {
        ReportMethodError(idErrCommand, std::to_string(CmdNumber));
        return std::nullopt;
    }
    std::optional<DDCommand> command;
    TransactionNumber = Transaction.value_or(1);
    bool found = false;
    ignoreErrors([&] {
        command = RawKernel()->GetCommand(*definition);
        if (!command)
            return;
        if (!Transaction)
            if (const auto* first = command->Transactions().First())
                TransactionNumber = first->Number();
        found = command->Transactions().ItemByNumber(TransactionNumber) != nullptr;
    });
    if (!found) {
        ReportMethodError(idErrCommand, std::to_string(CmdNumber) + ", Transaction " +
                                            std::to_string(TransactionNumber));
        return std::nullopt;
    }
    return command;
}

std::int32_t CDDBuiltinLib::SendTransaction(std::int16_t CmdNumber,
                                            std::optional<std::int16_t> Transaction,
                                            DDByteArray& CmdStatus) {
    std::int16_t number = 0;
    auto command = PrepareCommand(CmdNumber, Transaction, number);
    if (!command)
        return kNotSent;
    const auto kernel = RawKernel();
    const auto channel = channelOf(*Components());
    std::int32_t attempts = 0;
    do {
        kernel->ExecuteCommand(*command, number);
        const auto* transaction = command->Transactions().ItemByNumber(number);
        if (!transaction)
            throw ComError(kSubscriptOutOfRange, "CDDBuiltinLib.Send",
                           "the command lost its transaction " + std::to_string(number));
        const auto status = statusBuffer(BuildStatusBytes(*transaction));
        CmdStatus.Fill(status.Bytes());
        m_BiRc = channel->LastResult();
        EvaluateStatusMasks(m_StatusMasks, status);
        ++attempts;
    } while (!m_IsAbort && m_IsRetry && attempts <= m_RetryCount);
    return m_BiRc;
}

std::int32_t CDDBuiltinLib::Send(std::int16_t CmdNumber, DDByteArray& CmdStatus) {
    return SendTransaction(CmdNumber, std::nullopt, CmdStatus);
}

std::int32_t CDDBuiltinLib::SendTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                      DDByteArray& CmdStatus) {
    return SendTransaction(CmdNumber, Transaction, CmdStatus);
}

std::int32_t CDDBuiltinLib::SendCommand(std::int16_t CmdNumber) {
    DDByteArray status(3);
    return Send(CmdNumber, status);
}

std::int32_t CDDBuiltinLib::SendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction) {
    DDByteArray status(3);
    return SendTrans(CmdNumber, Transaction, status);
}

namespace {

/// What ExtSendCommand does after the command itself: command 48 when the device has more
/// status, else both more-status buffers cleared (their sizes stay).
template <class MoreStatus>
std::int32_t afterExtSend(std::int32_t rc, const DDByteArray& CmdStatus,
                          DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo,
                          MoreStatus&& getMoreStatus) {
    if (rc != 0)
        return rc;
    if (CmdStatus.Item(kDeviceStatusByte) & kMoreStatusAvailable)
        return getMoreStatus();
    MoreDataStatus.Zero();
    MoreDataInfo.Zero();
    return 0;
}

} // namespace

std::int32_t CDDBuiltinLib::ExtSendCommand(std::int16_t CmdNumber, DDByteArray& CmdStatus,
                                           DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo) {
    const auto rc = Send(CmdNumber, CmdStatus);
    return afterExtSend(rc, CmdStatus, MoreDataStatus, MoreDataInfo,
                        [&] { return GetMoreStatus(MoreDataStatus, MoreDataInfo); });
}

std::int32_t CDDBuiltinLib::ExtSendCommandTrans(std::int16_t CmdNumber, std::int16_t Transaction,
                                                DDByteArray& CmdStatus, DDByteArray& MoreDataStatus,
                                                DDByteArray& MoreDataInfo) {
    const auto rc = SendTrans(CmdNumber, Transaction, CmdStatus);
    return afterExtSend(rc, CmdStatus, MoreDataStatus, MoreDataInfo,
                        [&] { return GetMoreStatus(MoreDataStatus, MoreDataInfo); });
}

std::int32_t CDDBuiltinLib::GetMoreStatus(DDByteArray& MoreDataStatus, DDByteArray& MoreDataInfo) {
    std::int16_t number = 0;
    auto command = PrepareCommand(kMoreStatusCommand, std::nullopt, number);
    if (!command)
        return kNotSent;
    const auto kernel = RawKernel();
    const auto channel = channelOf(*Components());
    std::int32_t attempts = 0;
    do {
        kernel->ExecuteCommand(*command, number);
        // Command 48 is judged by the channel's own view of the reply: its status bytes as
        // received and the data bytes after them.
        const auto status = statusBuffer(channel->LastStatus());
        MoreDataStatus.Fill(status.Bytes());
        MoreDataInfo.Fill(channel->LastData());
        m_BiRc = channel->LastResult();
        EvaluateStatusMasks(m_XmtrStatusMasks, status);
        ++attempts;
    } while (!m_IsAbort && m_IsRetry && attempts <= m_RetryCount);
    // Unlike an ordinary command, more status that still asks for repetition after the last
    // one ends the run: the method cannot judge the device without it.
    if (m_IsRetry && !m_IsAbort)
        Abort(false);
    return m_BiRc;
}

} // namespace lib
