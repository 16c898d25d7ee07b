// The kernel's read-command search: every device read of a variable starts with it, and the GUI
// bridge's refresh asks it once per shown variable. Measured on the sample DD and on generated
// DDs of growing size, for a variable found early, one found late and one no command reads.
#include "Lib/common/CExtTraceConn.h"
#include "Lib/common/CTraceObj.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/GeneratedDD.h"
#include "tests/support/KernelComponents.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleDD.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// A bridge whose trace objects are the production ones, without an external tracer: what a
/// kernel call pays for tracing when nobody listens.
class QuietGuiBridge : public testsupport::RecordingGuiBridge {
public:
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override {
        return lib::CTraceObj::create(m_stack, nullptr, nullptr);
    }

private:
    std::shared_ptr<lib::CallStack> m_stack = std::make_shared<lib::CallStack>();
};

/// A kernel initialised with the data model of `modelClass` in a set of its own.
struct KernelSet {
    std::shared_ptr<lib::CHARTKernel> kernel = std::make_shared<lib::CHARTKernel>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::shared_ptr<QuietGuiBridge> gui = std::make_shared<QuietGuiBridge>();
    std::shared_ptr<testsupport::KernelComponents> set =
        std::make_shared<testsupport::KernelComponents>();

    explicit KernelSet(const std::string& modelClass, bool detectStatics = false) {
        kernel->SetAutoDetectStaticObjects(detectStatics);
        testsupport::startKernel(set, kernel, db, gui, modelClass);
    }
    ~KernelSet() { kernel->SetComponentModel(nullptr); }
    KernelSet(const KernelSet&) = delete;
    KernelSet& operator=(const KernelSet&) = delete;
};

void searchAll(benchmark::State& state, KernelSet& kernelSet,
               const std::vector<DDObjectRef>& variables) {
    for (auto _ : state)
        for (const auto& variable : variables)
            benchmark::DoNotOptimize(kernelSet.kernel->FindReadCommand(variable, nullptr));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(variables.size()));
}

DDObjectRef variable(std::string name) {
    return {std::move(name), DDObjectKind::Variable};
}

/// The sample DD: a variable of command 1, one of a late device-specific command, an array
/// element reached through the indexed pass, and one that no command reads. range(1) 1 lets the
/// kernel detect static objects.
void BM_FindReadCommand_SampleDD(benchmark::State& state) {
    const platform::registry::ScopedRegistry quiet(
        std::make_shared<const platform::registry::Registry>());
    const testsupport::SampleDDRegistry registry;
    KernelSet kernelSet("SamplePT7.DDDataModel", state.range(1) != 0);
    static const char* const names[] = {"pressure_value", "display_update_interval",
                                        "sv_upper_sensor_limit", "__TSY__OnlineMode"};
    const auto which = static_cast<std::size_t>(state.range(0));
    state.SetLabel(std::string(names[which]) + (state.range(1) != 0 ? ", static" : ""));
    searchAll(state, kernelSet, {variable(names[which])});
}
BENCHMARK(BM_FindReadCommand_SampleDD)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

/// A generated DD of range(0) commands and about 6.7 variables per command (300 commands: 2,000
/// variables). range(1) picks the variable: 0 read by the first command, 1 by the last read
/// command, 2 read by none (both passes walk every command). range(2) 1 lets the kernel detect
/// static objects, so that its commands are known static after the first search.
void BM_FindReadCommand_Generated(benchmark::State& state) {
    const auto commands = static_cast<std::int32_t>(state.range(0));
    const std::int32_t variables = commands * 20 / 3;
    const auto model = std::make_shared<testsupport::GeneratedDDModel>(variables, commands);
    constexpr const char* kModelClass = "Bench.GeneratedDDModel";
    platform::com::ClassRegistry::instance().registerClass(
        kModelClass, [model] { return platform::com::ObjectPtr(model); });
    {
        KernelSet kernelSet(kModelClass, state.range(2) != 0);
        std::string name;
        switch (state.range(1)) {
        case 0:
            name = testsupport::GeneratedDDModel::variableName(0);
            break;
        case 1:
            name = testsupport::GeneratedDDModel::variableName(variables - 1);
            break;
        default:
            name = "__TSY__OnlineMode";
            break;
        }
        state.SetLabel(std::to_string(commands) + " commands, " + name +
                       (state.range(2) != 0 ? ", static" : ""));
        searchAll(state, kernelSet, {variable(name)});
    }
    platform::com::ClassRegistry::instance().unregisterClass(kModelClass);
}
BENCHMARK(BM_FindReadCommand_Generated)
    ->ArgsProduct({{30, 100, 300}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
