// The parameter document of a data set and its import: the frame asks for the one and hands back
// the other whenever it stores or restores a project, so both must stay quick for large DDs.
// Measured on generated DDs of growing size, all variables exported; the import gets a document
// in which every value differs, so that each variable runs its edit path. Documents a frame or a
// user may hand in that are built to be costly (many attributes or namespace declarations on one
// variable, many copies of one variable, deep nests of groups) must cost time in proportion to
// their size: their complexity is reported.
#include "bench/GrowingSizes.h"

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

/// How a hostile document grows with its size `n`.
enum class Hostile { Attributes, Declarations, Copies, DeepGroups };

/// The document of `generated` made costly in the way `how`, `n` times over.
std::string hostileDocument(const GeneratedSet& generated, Hostile how, std::int64_t n) {
    auto text = generated.parameters()->GetParameters("");
    const std::string variableStart = "<fdt:DtmVariable ";
    const auto variable = text.find(variableStart);
    const auto variableEnd = text.find("</fdt:DtmVariable>", variable) + 18;
    std::string inserted;
    switch (how) {
    case Hostile::Attributes:
        for (std::int64_t i = 0; i < n; ++i)
            inserted += "a" + std::to_string(i) + "=\"1\" ";
        text.insert(variable + variableStart.size(), inserted);
        break;
    case Hostile::Declarations:
        for (std::int64_t i = 0; i < n; ++i)
            inserted += "xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\" ";
        text.insert(variable + variableStart.size(), inserted);
        break;
    case Hostile::Copies: {
        const auto copy = text.substr(variable, variableEnd - variable);
        for (std::int64_t i = 0; i < n; ++i)
            inserted += copy;
        text.insert(variableEnd, inserted);
        break;
    }
    case Hostile::DeepGroups: {
        // Copies of a variable at the bottom of the nest, each read at its depth.
        const auto copy = text.substr(variable, variableEnd - variable);
        for (std::int64_t i = 0; i < n; ++i)
            inserted += "<fdt:DtmVariables name=\"g\">";
        for (std::int64_t i = 0; i < n / 16; ++i)
            inserted += copy;
        for (std::int64_t i = 0; i < n; ++i)
            inserted += "</fdt:DtmVariables>";
        text.insert(variableEnd, inserted);
        break;
    }
    }
    return text;
}

void BM_SetHostileParameters(benchmark::State& state, Hostile how) {
    GeneratedSet generated(100);
    const auto text = hostileDocument(generated, how, state.range(0));
    for (auto _ : state) {
        auto parameters = generated.parameters();
        // Taken or refused: what counts is that either comes in time linear in the size.
        benchmark::DoNotOptimize(parameters->SetParameters("", text));
    }
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_SetHostileParameters, attributes, Hostile::Attributes)
    ->Apply(bench::growingSizes<1 << 10, 1 << 18>);
BENCHMARK_CAPTURE(BM_SetHostileParameters, declarations, Hostile::Declarations)
    ->Apply(bench::growingSizes<1 << 10, 1 << 18>);
BENCHMARK_CAPTURE(BM_SetHostileParameters, copies, Hostile::Copies)
    ->Apply(bench::growingSizes<1 << 8, 1 << 14>);
BENCHMARK_CAPTURE(BM_SetHostileParameters, deepGroups, Hostile::DeepGroups)
    ->Apply(bench::growingSizes<1 << 10, 1 << 18>);

} // namespace
