// A full synchronous upload of the sample device through the online component set (kernel,
// command channel, the frame host's HART channel, the simulated device, all on virtual time),
// and how many HART commands it sends against the fewest read commands that would fetch the
// same variables. The fewest are computed from the DD's commands: every read choice the
// kernel's command search offers for each variable (command, transaction and the index values
// it binds), then an exact smallest cover of the variables by those choices.
//
// Counters: "commands" sent by one upload, "fewest" commands that cover its variables,
// "variables" read from the device, "choices" the distinct read commands offered.
//
// What the difference is made of (sample DD: 23 against 19): before the read passes the upload
// takes every item's variable from the kernel, whose attribute computation reads the device
// values that the DD's ranges and conditions depend on (commands 1, 14 and 130); marking every
// variable not available right after that throws those values away, so they are read again.
// And the kernel reads a variable with the first command of the DD that carries it (command 1
// for the pressure unit), not with one that the upload sends anyway (15). Switching the
// relations off changes nothing.
//
// The upload on real time (system clock) runs the same set as the frame host does: its wall
// time against its CPU time shows what the waits of the event loop and of the synchronous
// command wait add to an upload whose device answers at once.
//
// The upload of generated DDs of 100, 500 and 2,000 variables shows whether the DTM's own cost
// per transaction grows with the DD. Counters: "transactions" sent by one upload, "perTransaction"
// the CPU time per transaction, "ofHartIp" that CPU time against a transaction on a HART-IP link
// (about 1.13 ms), a fraction that the report prints in seconds.

#include "bench/ReadCommandCover.h"
#include "tests/support/OnlineSession.h"

#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/SystemClock.h"
#include "platform/async/VirtualClock.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/GeneratedDD.h"
#include "tests/support/RecordingBuiltinLib.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/SimulatedFrameChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace platform::hart;

/// The online set of the sample DD as the frame host opens it, connected to the simulated
/// device. The DD's upload hooks run on a builtin library that records their calls.
template <class TimeSource = platform::async::VirtualClock> struct OnlineSample {
    TimeSource clock;
    platform::async::Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installed{dispatcher};
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<testsupport::RecordingBuiltinLib::Script> script =
        std::make_shared<testsupport::RecordingBuiltinLib::Script>();
    testsupport::ScopedClassRegistration builtins{
        std::string(lib::CDDComponents::BuiltinLibClass), [this] {
            return platform::com::ObjectPtr(
                std::make_shared<testsupport::RecordingBuiltinLib>(script));
        }};
    testsupport::SimulatedFrameChannel frame{clock};
    std::unique_ptr<testsupport::OnlineSession> session =
        testsupport::OnlineSession::open(frame.communication());
    lib::CDDComponents& set = *session->components();
};

/// Argument 1 switches the kernel's refresh and unit relations off for the upload, as the job
/// engine does for an upload configured so, to show whether the relations make it read twice.
void BM_FullUploadOfTheSampleDevice(benchmark::State& state) {
    OnlineSample<> sample;
    const auto figures = benchsupport::fewestReadCommands(sample.set);
    const bool withoutRelations = state.range(0) != 0;
    const auto kernel = std::dynamic_pointer_cast<lib::CHARTKernel>(sample.set.DDKernel());
    kernel->SetDisableRefreshRelations(withoutRelations);
    kernel->SetDisableUnitRelations(withoutRelations);
    std::size_t commands = 0;
    for (auto _ : state) {
        sample.frame.device().clearLog();
        sample.set.Upload(std::nullopt);
        commands = sample.frame.device().requestLog().size();
    }
    std::map<int, int> perCommand;
    for (const auto& request : sample.frame.device().requestLog())
        ++perCommand[request.command];
    std::cerr << (withoutRelations ? "Without relations, u" : "U") << "pload sent " << commands
              << " HART commands; the fewest read commands that "
              << "cover its " << figures.variables << " device variables: " << figures.fewest
              << " (of " << figures.choices << " offered).\nCommands sent (number x times):";
    for (const auto& [command, times] : perCommand)
        std::cerr << " " << command << "x" << times;
    std::cerr << "\n";
    if (!figures.unreadable.empty()) {
        std::cerr << "Without a read command:";
        for (const auto& name : figures.unreadable)
            std::cerr << " " << name;
        std::cerr << "\n";
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["fewest"] = static_cast<double>(figures.fewest);
    state.counters["variables"] = static_cast<double>(figures.variables);
    state.counters["choices"] = static_cast<double>(figures.choices);
}
BENCHMARK(BM_FullUploadOfTheSampleDevice)
    ->ArgName("withoutRelations")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// The same upload on real time, as the frame host runs it: the device answers at once, so the
/// wall time beside the CPU time shows what the waits between the transactions add.
void BM_FullUploadOnRealTime(benchmark::State& state) {
    OnlineSample<platform::async::SystemClock> sample;
    for (auto _ : state) {
        sample.frame.device().clearLog();
        sample.set.Upload(std::nullopt);
    }
    state.counters["commands"] = static_cast<double>(sample.frame.device().requestLog().size());
}
BENCHMARK(BM_FullUploadOnRealTime)->Unit(benchmark::kMillisecond)->Iterations(3);

/// What one transaction takes on a HART-IP link: the time the DTM's own work is measured against.
constexpr std::chrono::duration<double> kHartIpTransaction{1.13e-3};

/// The online set of a generated DD of `variables` variables (a seventh as many commands, two
/// thirds of them reads) against the simulated device, told to answer the DD's read commands.
struct OnlineGenerated {
    static constexpr const char* kDDClass = "BenchUpload";

    explicit OnlineGenerated(std::int32_t variables)
        : model(std::make_shared<testsupport::GeneratedDDModel>(variables, variables / 7 + 1)) {}

    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installed{dispatcher};
    platform::registry::ScopedRegistry registry{platform::registry::Registry::loadFromText(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\" +
        std::string(kDDClass) + ".DDDataModel]\n\"Description\"=\"Generated DD\"\n")};
    std::shared_ptr<testsupport::GeneratedDDModel> model;
    testsupport::ScopedClassRegistration modelClass{
        std::string(kDDClass) + ".DDDataModel",
        [model = model] { return platform::com::ObjectPtr(model); }};
    testsupport::ScopedClassRegistration informationClass{
        std::string(kDDClass) + ".KernelInformation", [] {
            return platform::com::ObjectPtr(
                std::make_shared<testsupport::GeneratedKernelInformation>());
        }};
    testsupport::SimulatedFrameChannel frame{clock};
    std::unique_ptr<testsupport::OnlineSession> session = [this] {
        // The frame connects by the tag the data set holds; the device answers every read
        // command of the DD with a float for each variable it carries.
        frame.device().setTag("GEN");
        for (const auto& command : model->commands()) {
            const auto* transaction = command.Transactions().First();
            if (command.Operation() != 0 || !transaction || command.Number() == 0)
                continue;
            std::size_t floats = 0;
            for (const auto& item : transaction->ReplyItems())
                floats += item.Kind() == DDDataItemKind::Reference ? 1 : 0;
            frame.device().answerWith(command.Number(), std::vector<std::uint8_t>(4 * floats));
        }
        return testsupport::OnlineSession::open(frame.communication(),
                                                std::string(kDDClass) + ".DDDataModel");
    }();
    lib::CDDComponents& set = *session->components();
};

/// The synchronous upload of a generated DD of range(0) variables: its CPU per transaction and
/// per variable should not grow with the DD.
void BM_FullUploadOfAGeneratedDD(benchmark::State& state) {
    const auto variables = static_cast<std::int32_t>(state.range(0));
    OnlineGenerated generated(variables);
    std::size_t transactions = 0;
    for (auto _ : state) {
        generated.frame.device().clearLog();
        generated.set.Upload(std::nullopt);
        transactions = generated.frame.device().requestLog().size();
    }
    state.counters["transactions"] = static_cast<double>(transactions);
    state.counters["perTransaction"] = benchmark::Counter(
        static_cast<double>(transactions) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ofHartIp"] =
        benchmark::Counter(kHartIpTransaction.count() * static_cast<double>(transactions) *
                               static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * variables);
    state.SetLabel(std::to_string(variables) + " variables");
}
BENCHMARK(BM_FullUploadOfAGeneratedDD)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace
