// What the frame's check of a DTM's documents costs (frame::DocumentCheck, against the FDT
// schemas): compiling one schema file, which a process does once for each file whatever number
// of frames and DTMs read documents of it; the first document a frame checks, which looks up
// the schema files its namespaces name; and a second document of the same schemas, which is
// what every document after the first costs: a HART request, as the frame's channel checks
// one for every command a DTM sends, and parameter documents of generated DDs of growing size
// (the sample DD exports 63 variables).
//
// The documents of a series differ from each other, so that the check reads each one: it knows
// the last few documents it accepted again at once.

#include "frame/DocumentCheck.h"

#include "Lib/fdtxml/clsParameters.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/xml/XdrSchema.h"
#include "tests/support/GeneratedDDSet.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// More documents than the check keeps as accepted.
constexpr std::size_t kSeries = 8;

const std::array<const char*, 3> kSchemaFiles = {
    "FDTDataTypesSchema.xml", "FDTHARTCommunicationSchema.xml", "DTMParameterSchema.xml"};

/// A DataExchangeRequest as the DTM sends it, the `n`th of a series.
std::string request(std::size_t n) {
    return "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
           "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DataExchangeRequest commandNumber=\"" +
           std::to_string(n) +
           "\" communicationReference=\"24E8810E-4729-4005-8885-83AAF077F28C\" /></FDT>";
}

std::vector<std::string> requests() {
    std::vector<std::string> series;
    for (std::size_t n = 0; n < kSeries; ++n)
        series.push_back(request(n));
    return series;
}

/// The parameter document of a generated DD of `variables` variables, all of them exported,
/// in kSeries copies that differ in a comment before the root.
std::vector<std::string> parameterDocuments(std::int32_t variables) {
    testsupport::GeneratedDDSet generated(variables, "BenchDocumentCheck");
    lib::clsParameters parameters;
    parameters.SetDDComponents(generated.set);
    parameters.SetSchemaPath(TSY_TEST_SCHEMAS);
    parameters.SetDDMenu(
        generated.set->DDWorkerDB()
            ->ReadObject(DDObjectRef("__TSY__ExportedVariables", DDObjectKind::Menu))
            ->MakeMenu());
    const std::string document = parameters.GetParameters("");
    const auto root = document.find("<FDT");
    std::vector<std::string> series;
    for (std::size_t n = 0; n < kSeries; ++n)
        series.push_back(document.substr(0, root) + "<!--" + std::to_string(n) + "-->" +
                         document.substr(root));
    return series;
}

/// Checks the documents of `series` in turn, one a round, with one check.
void checkSeries(benchmark::State& state, const std::vector<std::string>& series) {
    frame::DocumentCheck check;
    for (const auto& document : series)
        if (const auto refusal = check.refusal(TSY_TEST_SCHEMAS, document)) {
            state.SkipWithError(refusal->c_str());
            return;
        }
    std::size_t next = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto& document = series[next];
        next = (next + 1) % series.size();
        benchmark::DoNotOptimize(check.refusal(TSY_TEST_SCHEMAS, document));
        bytes += static_cast<std::int64_t>(document.size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_CompileSchema(benchmark::State& state) {
    const std::string file = kSchemaFiles[static_cast<std::size_t>(state.range(0))];
    const auto text =
        platform::xml::XdrSchema::readFile(std::string(TSY_TEST_SCHEMAS) + "/" + file);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::xml::XdrSchema::parse(text, file));
    state.SetLabel(file);
}
BENCHMARK(BM_CompileSchema)->DenseRange(0, kSchemaFiles.size() - 1);

// A new frame: its check finds the schemas compiled by the frame before it.
void BM_FirstDocumentOfAFrame(benchmark::State& state) {
    const auto series = requests();
    for (auto _ : state) {
        frame::DocumentCheck check;
        benchmark::DoNotOptimize(check.refusal(TSY_TEST_SCHEMAS, series.front()));
    }
}
BENCHMARK(BM_FirstDocumentOfAFrame);

void BM_SecondRequest(benchmark::State& state) {
    checkSeries(state, requests());
}
BENCHMARK(BM_SecondRequest);

void BM_SecondParameterDocument(benchmark::State& state) {
    const auto variables = static_cast<std::int32_t>(state.range(0));
    checkSeries(state, parameterDocuments(variables));
    state.SetLabel(std::to_string(variables) + " variables");
}
BENCHMARK(BM_SecondParameterDocument)->Arg(63)->Arg(500)->Arg(2000);

} // namespace
