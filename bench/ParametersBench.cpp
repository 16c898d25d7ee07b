// The parameter document of a data set and its import: the frame asks for the one and hands back
// the other whenever it stores or restores a project, so both must stay quick for large DDs.
// Measured on generated DDs of growing size, all variables exported; the import gets a document
// in which every value differs, so that each variable runs its edit path.
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/clsParameters.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/GeneratedDD.h"
#include "tests/support/ScopedClassRegistration.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr const char* kDDClass = "BenchParameters";

/// An offline component set of the library's own parts over a generated DD of `variables`
/// variables, its DD library registered as the system finds one.
class GeneratedSet {
public:
    explicit GeneratedSet(std::int32_t variables)
        : m_model(std::make_shared<testsupport::GeneratedDDModel>(variables, variables / 7 + 1)),
          m_modelClass(std::string(kDDClass) + ".DDDataModel",
                       [model = m_model] { return platform::com::ObjectPtr(model); }),
          m_informationClass(std::string(kDDClass) + ".KernelInformation", [] {
              return platform::com::ObjectPtr(
                  std::make_shared<testsupport::GeneratedKernelInformation>());
          }) {
        set->SetDataModelClass(std::string(kDDClass) + ".DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
        set->Initialize(true);
    }
    ~GeneratedSet() { set->PrepareTermination(); }
    GeneratedSet(const GeneratedSet&) = delete;
    GeneratedSet& operator=(const GeneratedSet&) = delete;

    std::unique_ptr<lib::clsParameters> parameters() const {
        auto result = std::make_unique<lib::clsParameters>();
        result->SetDDComponents(set);
        // The document is read against the schemas, as a frame's schema folder offers them.
        result->SetSchemaPath(TSY_TEST_SCHEMAS);
        result->SetDDMenu(
            set->DDWorkerDB()
                ->ReadObject(DDObjectRef("__TSY__ExportedVariables", DDObjectKind::Menu))
                ->MakeMenu());
        return result;
    }

private:
    platform::async::VirtualClock m_clock;
    platform::async::Dispatcher m_dispatcher{m_clock};
    platform::async::ScopedDispatcher m_installation{m_dispatcher};
    platform::registry::ScopedRegistry m_registry{platform::registry::Registry::loadFromText(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\" +
        std::string(kDDClass) +
        ".DDDataModel]\n"
        "\"Description\"=\"Generated DD\"\n"
        "\"DDVersion\"=\"1-60F3-E3A7-01-01\"\n")};
    std::shared_ptr<testsupport::GeneratedDDModel> m_model;
    testsupport::ScopedClassRegistration m_modelClass;
    testsupport::ScopedClassRegistration m_informationClass;

public:
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
};

void BM_GetParameters(benchmark::State& state) {
    const auto variables = static_cast<std::int32_t>(state.range(0));
    GeneratedSet generated(variables);
    for (auto _ : state) {
        auto parameters = generated.parameters();
        benchmark::DoNotOptimize(parameters->GetParameters(""));
    }
    state.SetItemsProcessed(state.iterations() * variables);
    state.SetLabel(std::to_string(variables) + " variables");
}
BENCHMARK(BM_GetParameters)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

void BM_SetParameters(benchmark::State& state) {
    const auto variables = static_cast<std::int32_t>(state.range(0));
    GeneratedSet generated(variables);
    const std::string original = generated.parameters()->GetParameters("");
    // Every float value changes, so each variable is checked, written and checked again.
    std::string changed = original;
    for (std::size_t at = 0;
         (at = changed.find("<fdt:NumberData number=\"", at)) != std::string::npos;) {
        at += 24;
        changed.insert(at, "1");
    }
    bool toggle = false;
    for (auto _ : state) {
        auto parameters = generated.parameters();
        if (!parameters->SetParameters("", toggle ? original : changed))
            state.SkipWithError("the import failed");
        toggle = !toggle;
    }
    state.SetItemsProcessed(state.iterations() * variables);
    state.SetLabel(std::to_string(variables) + " variables");
}
BENCHMARK(BM_SetParameters)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace
