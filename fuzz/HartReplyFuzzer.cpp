// Feeds arbitrary reply bytes to the HART reply decoder and arbitrary response documents to the
// document reader. Besides the sanitizers' findings it stops on a variable changed that the reply
// does not carry, and on a failed exchange that reads as a success.
//
// Input: the first byte chooses what is fed (reply bytes, a DataExchangeResponse, a
// ConnectResponse) and which transaction decodes it; the rest is the reply or document.

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CommandChannel.h"
#include "Lib/comm/HartDocuments.h"
#include "fuzz/FuzzSupport.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace platform::hart;
using platform::com::Variant;

/// The command channel: keeps LastResult and the documents' status bytes, shows nothing.
class Channel : public IDDCommWrapper, public lib::CommandChannel {
public:
    Channel() : documents(*this) {}

    void SetComponentModel(const std::shared_ptr<IDDComponents>&) override {}
    std::shared_ptr<IDDComponents> ComponentModel() override { return nullptr; }
    bool ExecuteCommand(std::int16_t, DDTransaction&) override { return false; }
    bool AsyncExecuteCommand(const std::shared_ptr<DDTransactionDef>&) override { return false; }
    std::int32_t LastResult() override { return lastResult; }
    void SetLastResult(std::int32_t result) override { lastResult = result; }
    StatusByteArray LastStatus() override { return documents.LastStatus(); }
    std::vector<std::uint8_t> LastData() override { return {}; }
    void Initialize() override {}
    bool Emulate() override { return false; }
    void SetEmulate(bool) override {}
    void GetAddressInformation(std::int32_t&, std::string&, std::string&) override {}
    void SetAddressInformation(std::int32_t, const std::string&, const std::string&) override {}
    void ShowDDErrorMessage(std::int32_t, std::int16_t,
                            const platform::com::Collection<Variant>*) override {}
    std::string LanguageText(std::string_view text) override { return std::string(text); }
    void AuditTrail4Transaction(lib::CCommunicationObject&) override {}

    lib::HartDocuments documents;
    std::int32_t lastResult = 100;
};

/// A component set that has only its command channel.
class Components : public IDDComponents {
public:
    std::shared_ptr<IDDKernel> DDKernel() override { return nullptr; }
    std::shared_ptr<IDDKernel> DDKernelExtension() override { return nullptr; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return nullptr;
    }
    std::shared_ptr<IDDBuiltinLib> DDBuiltinLib(const WorkerDBEntry&, const std::string&) override {
        return nullptr;
    }
    std::shared_ptr<IDDWorkerDB> DDWorkerDB() override { return nullptr; }
    std::shared_ptr<IDDDTMGUI> DDGUI() override { return nullptr; }
    std::shared_ptr<IDDCommWrapper> HARTComm() override { return channel; }
    void Upload(const std::optional<DDObjectRef>&) override {}
    void Download(const std::optional<DDObjectRef>&) override {}
    void WriteChanges() override {}

    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
};

DDDataItem item(const char* name, DDVariableTypeCode code, std::int32_t size,
                std::int32_t mask = 0) {
    DDVariable variable(DDObjectRef(name, DDObjectKind::Variable));
    variable.SetTypeInfo(DDVariableType(code, size));
    variable.SetValue(Variant(0));
    DDDataItem result(variable.Definition());
    result.SetVariable(std::move(variable));
    result.SetMask(mask);
    return result;
}

/// A transaction of each shape the decoder knows; its request carries a variable the reply
/// does not, whose value must survive any reply.
DDTransaction transaction(unsigned shape) {
    DDTransaction result(0);
    auto& reply = result.ReplyItems();
    reply.Add(item("response_code", ddvTUnsigned, 1));
    reply.Add(item("device_status", ddvTUnsigned, 1));
    switch (shape % 4) {
    case 0: // command 3
        reply.Add(item("current", ddvTFloat, 4));
        for (const char* name : {"pv", "sv", "tv", "qv"}) {
            reply.Add(item((std::string(name) + "_unit").c_str(), ddvTEnumerated, 1));
            reply.Add(item(name, ddvTFloat, 4));
        }
        break;
    case 1: // texts and dates
        reply.Add(item("tag", ddvTPackedAscii, 6));
        reply.Add(item("descriptor", ddvTPackedAscii, 12));
        reply.Add(item("date", ddvTDate, 3));
        reply.Add(item("message", ddvTAscii, 24));
        break;
    case 2: // masked fields and a constant
        reply.Add(item("hi", ddvTUnsigned, 1, 0x0300));
        reply.Add(item("mid", ddvTUnsigned, 1, 0xFC00));
        reply.Add(item("lo", ddvTUnsigned, 1, 0x00FF));
        reply.Add(DDDataItem(Variant(7)));
        reply.Add(item("flags", ddvTBitEnumerated, 1, 0xF0));
        reply.Add(item("double", ddvTDouble, 8));
        break;
    default: // integers of every width, an unsupported type
        reply.Add(item("i1", ddvTInteger, 1));
        reply.Add(item("u3", ddvTUnsigned, 3));
        reply.Add(item("i4", ddvTInteger, 4));
        reply.Add(item("time", ddvTTimeValue, 4));
        reply.Add(item("duration", ddvTDuration, 6));
        break;
    }
    auto untouched = item("request_only", ddvTFloat, 4);
    untouched.Variable()->SetValue(Variant(42.0f));
    result.RequestItems().Add(std::move(untouched));
    return result;
}

using fuzzsupport::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::async::VirtualClock clock;
    static platform::async::Dispatcher dispatcher(clock);
    static platform::async::ScopedDispatcher installation(dispatcher);
    if (size == 0)
        return 0;
    const unsigned selector = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto set = std::make_shared<Components>();
    lib::CCommunicationObject record;
    const auto number = static_cast<std::int16_t>(selector & 0x10 ? 1234 : 3);
    record.InitializeSync(set, "fuzz", lib::CCommunicationObject::kTransaction, number,
                          transaction(selector >> 5));
    record.SetComParent(set->channel);

    switch (selector % 3) {
    case 0:
        record.ResponseData().setBytes(std::vector<std::uint8_t>(input.begin(), input.end()));
        record.ReadReply();
        break;
    case 1:
        if (!set->channel->documents.PostExecuteCommand(record, input))
            check(set->channel->lastResult != 0);
        break;
    default: {
        const auto read = lib::HartDocuments::ReadConnectResponse(input);
        check(!read.complete || read.communicationReference.has_value());
        break;
    }
    }
    const auto& untouched = *record.Transaction()->RequestItems().Item(1).Variable();
    check(untouched.Value() == Variant(42.0f));
    return 0;
}
