// The parameter document of a data set and its import: the frame asks for the one and hands back
// the other whenever it stores or restores a project, so both must stay quick for large DDs.
// Measured on generated DDs of growing size, all variables exported; the import gets a document
// in which every value differs, so that each variable runs its edit path.
#include "Lib/fdtxml/clsParameters.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/GeneratedDDSet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr const char* kDDClass = "BenchParameters";

/// The generated DD's set with the parameter document of all its exported variables.
class GeneratedSet : public testsupport::GeneratedDDSet {
public:
    explicit GeneratedSet(std::int32_t variables) : GeneratedDDSet(variables, kDDClass) {}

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
