// Synchronous command 1 transactions through the command channel and its transaction scheduler
// to the frame host's HART channel and the simulated device (no reply delay), on virtual time:
// what one transaction costs the DTM, the nested wait and the response queue included. The
// second benchmark adds the kernel: a read of the sample DD's process value through the online
// component set, with the command search, reply evaluation and relations of each read.

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/database/CDDComponents.h"
#include "devices/sim/SimHartDevice.h"
#include "devices/sim/SimHartLoop.h"
#include "frame/HartChannel.h"
#include "frame/OnlineSession.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"
#include "tests/support/StubWorkerDB.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace {

using namespace platform::hart;
using platform::com::Variant;

class MapDB : public testsupport::StubWorkerDB {
public:
    std::map<std::string, WorkerDBEntry> entries;

    std::optional<WorkerDBEntry> ReadObject(const DDObjectRef& definition) override {
        const auto it = entries.find(definition.Name());
        return it == entries.end() ? std::nullopt : std::optional<WorkerDBEntry>(it->second);
    }
    void WriteObject(const WorkerDBEntry& entry) override {
        entries.insert_or_assign(entry.ObjectDefinition().Name(), entry);
    }
    void WriteValue(const DDObjectRef& definition, const Variant& value) override {
        if (const auto it = entries.find(definition.Name()); it != entries.end())
            it->second.MakeVariable().SetValue(value);
    }
    std::int32_t FindNextObject(std::int32_t, std::optional<DDObjectKind>) override { return -1; }
    // A connect marks the data set's values as no longer available; nothing here reads them.
    void SetVariableAvailable(const std::optional<DDObjectRef>&, bool) override {}
    void SetVariableToBeWritten(const std::optional<DDObjectRef>&, bool) override {}
};

class Kernel : public testsupport::StubKernel {
public:
    std::shared_ptr<MapDB> db;
    std::optional<DDVariable> GetVariable(const DDObjectRef& definition) override {
        const auto entry = db->ReadObject(definition);
        return entry ? std::optional<DDVariable>(entry->MakeVariable()) : std::nullopt;
    }
    std::optional<DDCommand> GetSafeCommand(const DDObjectRef&) override { return std::nullopt; }
};

class Set : public testsupport::StubComponents {
public:
    std::shared_ptr<IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return nullptr;
    }
    std::shared_ptr<IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<IDDDTMGUI> DDGUI() override { return nullptr; }
    std::shared_ptr<IDDCommWrapper> HARTComm() override { return nullptr; }

    std::shared_ptr<MapDB> db = std::make_shared<MapDB>();
    std::shared_ptr<Kernel> kernel = std::make_shared<Kernel>();
};

DDVariable variable(const std::string& name, DDVariableTypeCode code, std::int32_t size,
                    Variant value) {
    DDVariable result(DDObjectRef(name, DDObjectKind::Variable));
    result.SetTypeInfo(DDVariableType(code, size));
    result.SetValue(std::move(value));
    return result;
}

DDDataItem item(const DDVariable& bound) {
    DDDataItem result(bound.Definition());
    result.SetVariable(bound);
    return result;
}

void ChannelToSimulatedDevice(benchmark::State& state) {
    platform::registry::ScopedRegistry registry(
        platform::registry::Registry::loadFromText("Windows Registry Editor Version 5.00\r\n"));
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installation(dispatcher);

    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    auto frame = std::make_shared<frame::HartChannel>(loop);
    auto set = std::make_shared<Set>();
    set->kernel->db = set->db;
    for (const auto& [name, code, size, value] :
         std::vector<std::tuple<std::string, DDVariableTypeCode, int, Variant>>{
             {"__TSY__OnlineMode", ddvTUnsigned, 1, Variant(0)},
             {"__TSY__LASTCOMMUNICATIONSTATUS", ddvTInteger, 4, Variant(100)},
             {"__TSY__DTMOnlineState", ddvTInteger, 2, Variant(0)},
             {"__TSY__STAT_LAST_TRANS_DURATION", ddvTInteger, 4, Variant(0)},
             {"__TSY__STAT_TRANS_DURATION_AVERAGE", ddvTDouble, 8, Variant(0.0)},
             {"polling_address", ddvTUnsigned, 1, Variant(0)}})
        set->db->WriteObject(WorkerDBEntry(variable(name, code, size, value)));

    auto channel = std::make_shared<lib::CDDCommWrapper>();
    channel->SetComponentModel(set);
    channel->Initialize();
    channel->SetFDTCommunication(frame);
    channel->Connect();
    dispatcher.runUntil([&] { return !channel->IsConnecting(); }, std::chrono::seconds(5));
    if (channel->Emulate()) {
        state.SkipWithError("the channel did not connect");
        return;
    }

    DDTransaction transaction(0);
    DDDataItemList reply;
    reply.Add(item(variable("response_code", ddvTUnsigned, 1, Variant(0))));
    reply.Add(item(variable("device_status", ddvTUnsigned, 1, Variant(0))));
    reply.Add(item(variable("pressure_unit", ddvTUnsigned, 1, Variant(0))));
    reply.Add(item(variable("pressure", ddvTFloat, 4, Variant(0.0))));
    transaction.SetReplyItems(std::move(reply));

    for (auto _ : state) {
        channel->ExecuteCommand(1, transaction);
        if (channel->LastResult() != 0) {
            state.SkipWithError("a transaction failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    channel->SetFDTCommunication(nullptr);
    channel->SetComponentModel(nullptr);
}
BENCHMARK(ChannelToSimulatedDevice)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void KernelReadThroughOnlineSet(benchmark::State& state) {
    // The shipped registry (TSY_REGISTRY_DIR or the folder beside the platform library) names
    // the sample DD library, as for the frame host.
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installation(dispatcher);
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    std::unique_ptr<frame::OnlineSession> session;
    try {
        session = frame::OnlineSession::open(std::make_shared<frame::HartChannel>(loop));
    } catch (const platform::com::ComError& error) {
        state.SkipWithError(error.description().c_str());
        return;
    }
    const auto kernel = session->kernel();
    const auto workerDB = session->components()->DDWorkerDB();
    const DDObjectRef pressure("pressure_value", DDObjectKind::Variable);
    for (auto _ : state) {
        // A value still available is answered from the data set: each read must ask the device.
        workerDB->SetVariableAvailable(pressure, false);
        const auto read = kernel->ReadVariable(pressure);
        if (!read || read->ErrorCode() != 0) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    session->close();
}
BENCHMARK(KernelReadThroughOnlineSet)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
