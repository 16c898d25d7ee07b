// Encoding and decoding of a command 3 transaction (current and the four dynamic variables with
// their units), the most frequent transaction of a cyclic refresh.

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CommandChannel.h"
#include "Lib/comm/HartDocuments.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace platform::hart;
using platform::com::Variant;

class Channel : public lib::CommandChannel {
public:
    std::int32_t LastResult() override { return m_result; }
    void SetLastResult(std::int32_t result) override { m_result = result; }
    void ShowDDErrorMessage(std::int32_t, std::int16_t,
                            const platform::com::Collection<Variant>*) override {}
    std::string LanguageText(std::string_view text) override { return std::string(text); }
    void AuditTrail4Transaction(lib::CCommunicationObject&) override {}

private:
    std::int32_t m_result = 100;
};

DDDataItem item(const std::string& name, DDVariableTypeCode code, std::int32_t size) {
    DDVariable variable(DDObjectRef(name, DDObjectKind::Variable));
    variable.SetTypeInfo(DDVariableType(code, size));
    variable.SetValue(Variant(0));
    DDDataItem result(variable.Definition());
    result.SetVariable(std::move(variable));
    return result;
}

DDTransaction command3() {
    DDTransaction transaction(0);
    auto& reply = transaction.ReplyItems();
    reply.Add(item("response_code", ddvTUnsigned, 1));
    reply.Add(item("device_status", ddvTUnsigned, 1));
    reply.Add(item("current", ddvTFloat, 4));
    for (const char* name : {"pv", "sv", "tv", "qv"}) {
        reply.Add(item(std::string(name) + "_unit", ddvTEnumerated, 1));
        reply.Add(item(name, ddvTFloat, 4));
    }
    return transaction;
}

const std::vector<std::uint8_t> kReply = {0x00, 0x40, 0x40, 0x90, 0x00, 0x00, 0x06, 0x42, 0xC8,
                                          0x00, 0x00, 0x20, 0x41, 0xB8, 0x00, 0x00, 0x20, 0x41,
                                          0xB8, 0x00, 0x00, 0x39, 0x3F, 0x80, 0x00, 0x00};

struct Fixture {
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installation{dispatcher};
    lib::CCommunicationObject record;

    Fixture() { record.InitializeSync(nullptr, "bench", 0, 3, command3()); }
};

/// Request bytes into the DataExchangeRequest, reply bytes into the nine reply variables.
void BM_Command3EncodeDecode(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.record.RequestData().setBytes({});
        f.record.BuildRequestData();
        f.record.ResponseData().setBytes(kReply);
        benchmark::DoNotOptimize(f.record.ReadReply());
    }
}
BENCHMARK(BM_Command3EncodeDecode);

/// The whole document path: the request text, and a response document taken over and decoded.
void BM_Command3Documents(benchmark::State& state) {
    Fixture f;
    Channel channel;
    lib::HartDocuments documents(channel);
    const std::string response =
        "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
        "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DataExchangeResponse><Status "
        "deviceStatus=\"64\"><CommandResponse value=\"0\"/></Status><fdt:CommunicationData "
        "byteArray=\"40900000064 2C80000204 1B80000204 1B80000393 F800000\"/>"
        "</DataExchangeResponse></FDT>";
    for (auto _ : state) {
        benchmark::DoNotOptimize(lib::HartDocuments::BuildDataExchangeRequest(f.record, "ref"));
        benchmark::DoNotOptimize(documents.PostExecuteCommand(f.record, response));
    }
}
BENCHMARK(BM_Command3Documents);

} // namespace
