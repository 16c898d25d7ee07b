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
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/ChannelSet.h"
#include "tests/support/OnlineSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace {

using namespace platform::hart;
using platform::com::Variant;

void ChannelToSimulatedDevice(benchmark::State& state) {
    platform::registry::ScopedRegistry registry(
        platform::registry::Registry::loadFromText("Windows Registry Editor Version 5.00\r\n"));
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installation(dispatcher);

    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    auto frame = std::make_shared<frame::HartChannel>(loop);
    auto set = std::make_shared<testsupport::ChannelSet>();
    set->kernel->db = set->db;
    set->gui = nullptr; // no view listens: the transaction's own cost
    for (const auto& [name, code, size, value] :
         std::vector<std::tuple<std::string, DDVariableTypeCode, int, Variant>>{
             {"__TSY__OnlineMode", ddvTUnsigned, 1, Variant(0)},
             {"__TSY__LASTCOMMUNICATIONSTATUS", ddvTInteger, 4, Variant(100)},
             {"__TSY__DTMOnlineState", ddvTInteger, 2, Variant(0)},
             {"__TSY__STAT_LAST_TRANS_DURATION", ddvTInteger, 4, Variant(0)},
             {"__TSY__STAT_TRANS_DURATION_AVERAGE", ddvTDouble, 8, Variant(0.0)},
             {"polling_address", ddvTUnsigned, 1, Variant(0)}})
        set->db->add(testsupport::variable(name, code, size, value));

    auto channel = std::make_shared<lib::CDDCommWrapper>();
    // The set knows its channel, as an online component set does: otherwise the channel takes
    // itself for emulating in its identity check and repeats the check before every command.
    set->channel = channel;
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
    reply.Add(
        testsupport::item(testsupport::variable("response_code", ddvTUnsigned, 1, Variant(0))));
    reply.Add(
        testsupport::item(testsupport::variable("device_status", ddvTUnsigned, 1, Variant(0))));
    reply.Add(
        testsupport::item(testsupport::variable("pressure_unit", ddvTUnsigned, 1, Variant(0))));
    reply.Add(testsupport::item(testsupport::variable("pressure", ddvTFloat, 4, Variant(0.0))));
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
    set->channel = nullptr;
}
BENCHMARK(ChannelToSimulatedDevice)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void KernelReadThroughOnlineSet(benchmark::State& state) {
    // The shipped registry (TSY_REGISTRY_DIR or the folder beside the platform library) names
    // the sample DD library, as for the frame host.
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installation(dispatcher);
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    std::unique_ptr<testsupport::OnlineSession> session;
    try {
        session = testsupport::OnlineSession::open(std::make_shared<frame::HartChannel>(loop));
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
