// The command channel's exchanges with the HART communication emulator: the hand-over of an
// exchange (with simulated reply values in emulator mode 1) and the taking of its answer.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CDDCommEmulCallBack.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"
#include "platform/emul/CommunicationData.h"
#include "platform/emul/EmulatorCommunicationData.h"
#include "platform/emul/EmulatorEngine.h"
#include "platform/emul/EmulatorInfo.h"
#include "platform/hart/ByteBuffer.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"

#include <cmath>
#include <random>

namespace lib {

using platform::emul::CommunicationData;
using platform::emul::EmulatorInfo;
using platform::hart::ByteBuffer;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDVariable;

namespace {

/// All bytes as two hex digits each, separated by blanks; empty for no bytes.
std::string hexText(const ByteBuffer& buffer) {
    return buffer.length() == 0 ? std::string() : buffer.getHex(0, -1);
}

/// The names and values of the variable items of `items`; an entry that cannot be made is left
/// out.
std::shared_ptr<EmulatorInfo> namesAndValues(const platform::hart::DDDataItemList& items) {
    auto info = std::make_shared<EmulatorInfo>();
    for (const DDDataItem& item : items)
        if (isVariableItem(item))
            ignoreErrors([&] {
                // An item without a variable or a reference fails at value(), which costs only its
                // own entry: the loop goes on with the next item.
                info->Add(item.Variable().value().Value(), item.Reference().value().Name(), 0, 0);
            });
    return info;
}

/// The value of a status item: its variable's value or its constant, as a number.
std::int32_t statusValue(const DDDataItem& item) {
    // An item without a variable raises an error here, so callers wrap the call and keep their
    // preset 0.
    if (isVariableItem(item))
        return item.Variable().value().Value().toInt32();
    return item.ConstantValue().toInt32();
}

} // namespace

void CDDCommWrapper::SetRandomSource(std::function<double()> source) {
    m_RandomSource = std::move(source);
}

double CDDCommWrapper::nextRandom() {
    // Without a source the generator is made at the first draw and then kept, so it is seeded
    // once. The lambda holds it by shared_ptr, so copies of the function continue one sequence
    // instead of repeating it.
    if (!m_RandomSource) {
        auto generator = std::make_shared<std::mt19937>(std::random_device{}());
        m_RandomSource = [generator] {
            return std::uniform_real_distribution<double>(0.0, 1.0)(*generator);
        };
    }
    return m_RandomSource();
}

// Answers true whenever it returns; a failure leaves as an error. The invoke id travels as tag
// data and is what later leads the answer back to its exchange.
bool CDDCommWrapper::sendToEmulator(const RecordPtr& record) {
    auto data = platform::com::CreateObjectAs<CommunicationData>(
        platform::emul::EmulatorCommunicationData::ProgID);
    data->SetCommand(record->number());
    data->SetLongAddr(m_LongAddress);
    data->SetPollingAddr(Variant(m_PollingAddress).toInt16());
    data->SetTag(m_Tag);
    data->SetCallback(m_CallBackInterface);
    data->SetTagData(Variant(record->InvokeID()));
    // Has to come before the two hex texts below, because it rebuilds the request and reply bytes
    // they are made from.
    SimulateReplyValues(*data, *record);
    data->SetRequestData(hexText(record->RequestData()));
    data->SetResponseData(hexText(record->ResponseData()));
    m_Emulator = platform::com::CreateObjectAs<platform::emul::EmulatorEngine>(
        platform::emul::EmulatorEngine::ProgID);
    lifeSignal(kLifeSignalWaitingForCommand);
    // The callback finds an exchange only in this collection, so it is entered before Execute; an
    // answer arriving during that call would otherwise be dropped. The sweep has to run as well,
    // or an exchange the emulator never answers would not time out.
    if (m_EmulatorMode == 1) {
        m_CommandsInProgress.add(record, record->InvokeID());
        ensureSweep();
    }
    m_Emulator->Execute(data);
    return true;
}

void CDDCommWrapper::SimulateReplyValues(CommunicationData& data, CCommunicationObject& exchange) {
    auto& transaction = exchange.Transaction();
    if (!transaction)
        return;
    if (m_EmulatorMode == 1)
        for (DDDataItem& item : transaction->ReplyItems()) {
            if (!isVariableItem(item) || !item.Variable())
                continue;
            DDVariable& variable = *item.Variable();
            if (!variable.IsClass(platform::hart::DDVariableClass::Dynamic))
                continue;
            simulateValue(variable);
            // The simulated value can leave the variable's permitted range, so a rejected one
            // gives way to the substitute value. This happens before the names, values and bytes
            // are built, so that all of them carry the same value.
            if (!variable.CheckValue(variable.Value()))
                variable.SetValue(variable.SubstituteValue());
        }
    data.SetRequestInfo(namesAndValues(transaction->RequestItems()));
    // The request is built into an empty buffer, so no bytes of an earlier build remain in it.
    exchange.RequestData() = ByteBuffer();
    exchange.BuildRequestData();
    data.SetResponseInfo(namesAndValues(transaction->ReplyItems()));
    exchange.BuildResponseData();
}

// Moves the current value one step, so repeated commands give a changing series. Types other than
// the numeric, time value and bit-enumerated ones keep their value.
void CDDCommWrapper::simulateValue(DDVariable& variable) {
    using namespace platform::hart;
    const std::int32_t code = variable.TypeInfo().TypeCode();
    // The range test relies on the numeric order of the type codes from ddvTFloat to ddvTUnsigned.
    if ((code >= ddvTFloat && code <= ddvTUnsigned) || code == ddvTTimeValue) {
        std::string unit =
            variable.UnitText().empty() ? variable.ConstantUnit() : variable.UnitText();
        unit = LanguageText(unit);
        const double r = nextRandom();
        // Percentages drift towards 100 and currents towards the top of the 4-20 mA range, each
        // with some noise, so that a display shows a live value.
        const auto percent = [&](double v) { return v + 0.2 * (100 - v) + 10 * (r - 0.5); };
        if (unit.find('%') != std::string::npos) {
            variable.SetValue(Variant(percent(variable.Value().toDouble())));
        } else if (unit.find("mA") != std::string::npos) {
            const double v = variable.Value().toDouble();
            // With v = 12 and r = 0.5 this gives 12 + 0.2 * 12 = 14.4; the noise term adds between
            // -2 and +2.
            variable.SetValue(Variant(v + 0.2 * ((20 - v) + 4) + 4 * (r - 0.5)));
        } else {
            // A value that cannot be read as a number becomes 0 here, whereas in the two branches
            // above the error goes to the caller.
            double value = 0;
            ignoreErrors([&] { value = percent(variable.Value().toDouble()); });
            variable.SetValue(Variant(value));
        }
    } else if (code == ddvTBitEnumerated) {
        // The draw comes before the name test, so a device_status variable uses up one random
        // number although its value stays as it is.
        double bit = platform::com::roundHalfEven(nextRandom());
        if (platform::com::equalsIgnoringCase(variable.Definition().Name(), "device_status"))
            return;
        ignoreErrors([&] {
            for (std::int32_t i = 0; i < variable.TypeInfo().Size(); ++i)
                bit *= 256;
            variable.SetValue(Variant(static_cast<std::int32_t>(bit)));
        });
    }
}

void CDDCommWrapper::m_CallBackInterface_OnFinished(
    const std::shared_ptr<CommunicationData>& CommObject) {
    if (!CommObject)
        return;
    const auto invokeId = CommObject->TagData().toString();
    const auto* found = m_CommandsInProgress.find(invokeId);
    if (!found)
        return; // ended or timed out meanwhile
    // The copy keeps the exchange alive even if its entry leaves the collection while the reply is
    // being taken.
    const RecordPtr record = *found;
    TakeEmulatorReply(*CommObject, *record);
    // Only the reply values are taken here; finishing the exchange is left to the signal, which
    // carries the invoke id.
    m_Asynchronizer.Signal(Variant(invokeId));
}

// An answer of response type 1 brings named values, which are matched to the reply items; another
// type brings hex bytes, which the exchange decodes itself. Both ways yield two status numbers, 0
// where none can be read, which then go into the last status and the first two reply items.
void CDDCommWrapper::TakeEmulatorReply(CommunicationData& data, CCommunicationObject& exchange) {
    auto& transaction = exchange.Transaction();
    if (!transaction)
        return;
    auto& replies = transaction->ReplyItems();
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (data.ResponseType() == 1) {
        if (const auto info = data.ResponseInfo())
            for (const auto& entry : *info)
                for (DDDataItem& item : replies) {
                    if (!isVariableItem(item) || !item.Reference() ||
                        !platform::com::equalsIgnoringCase(item.Reference()->Name(), entry.name))
                        continue;
                    auto& variable = item.Variable();
                    // Stays true when the comparison fails, so a value that cannot be compared
                    // counts as changed. An equal value leaves the variable and its availability
                    // untouched.
                    bool differs = true;
                    if (variable)
                        ignoreErrors(
                            [&] { differs = !variantsEqual(variable->Value(), entry.value); });
                    if (variable && variable->HasHandling(platform::hart::DDHandling::Write) &&
                        differs) {
                        variable->SetValue(entry.value);
                        variable->SetAvailable(true);
                    }
                    break;
                }
        // Items count from 1, and the first two hold the status. Each is read separately, so one
        // failing leaves the other intact.
        if (replies.Count() >= 2) {
            ignoreErrors([&] { first = statusValue(replies.Item(1)); });
            ignoreErrors([&] { second = statusValue(replies.Item(2)); });
        }
    } else {
        ByteBuffer reply;
        reply.putHex(0, -1, data.ResponseData());
        if (reply.length() >= 2) {
            first = reply.bytes()[0];
            second = reply.bytes()[1];
        }
        // ReadReply works on the exchange's own response bytes, so they are replaced first.
        exchange.ResponseData() = reply;
        exchange.ReadReply();
        // A request that carried at least one named value clears the to-be-written mark of the
        // reply variables; one without values leaves the marks standing.
        if (const auto info = data.RequestInfo(); info && info->Count() >= 1)
            for (DDDataItem& item : replies)
                if (isVariableItem(item) && item.Variable())
                    item.Variable()->SetToBeWritten(false);
    }

    // In HART a set top bit in the first status byte marks a communication error, otherwise the
    // byte is a response code. So 0x88 is stored as {0, 0x88, second} and 0x05 as {0x05, 0,
    // second}.
    if (first & 0x80)
        m_Documents.SetLastStatus(
            {0, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)});
    else
        m_Documents.SetLastStatus(
            {static_cast<std::uint8_t>(first), 0, static_cast<std::uint8_t>(second)});

    const std::int32_t status[] = {first, second};
    for (std::int32_t i = 1; i <= 2 && i <= replies.Count(); ++i)
        ignoreErrors([&] {
            DDDataItem& item = replies.Item(i);
            if (!isVariableItem(item)) {
                item.SetConstantValue(Variant(status[i - 1]));
                return;
            }
            // A reply item that so far only names its variable gets it from the kernel, so the
            // status can be stored there too.
            if (!item.Variable())
                if (const auto kernel = this->kernel(); kernel && item.Reference())
                    item.SetVariable(kernel->GetVariable(*item.Reference()));
            if (item.Variable())
                item.Variable()->SetValue(Variant(status[i - 1]));
        });
}

void CDDCommWrapper::finishEmulatedExchange(const std::string& invokeId) {
    const auto* found = m_CommandsInProgress.find(invokeId);
    if (!found)
        return;
    // A copy, because the removal below drops the collection's own reference.
    const RecordPtr record = *found;
    // The emulator alone answered: the exchange succeeded as far as the channel can tell.
    if (m_EmulatorMode == 1)
        SetLastResult(kChannelSuccess);
    // The result is already set at this point, so the asynchronous end that follows finds it. A
    // synchronous exchange whose caller still waits is only marked finished and stays in the
    // collection; an abandoned one has no caller left and is removed here.
    record->SetFinished(true);
    if (record->IsAsync())
        finishAsync(record);
    else if (m_AbandonedCommands.erase(invokeId) > 0)
        CommandsInProgressRemove(invokeId);
}

} // namespace lib
