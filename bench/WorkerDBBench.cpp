// Reading and writing the variables of a large DD through the worker database, without a
// component set (so no views are told): the cost of the database itself.

#include "Lib/database/CDDWorkerDB.h"
#include "platform/hart/DDVariable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;

constexpr int kVariables = 10'000;

struct Filled {
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::vector<DDObjectRef> refs;

    Filled() {
        refs.reserve(kVariables);
        for (int i = 0; i < kVariables; ++i) {
            DDObjectRef ref("Device_Variable_" + std::to_string(i), DDObjectKind::Variable);
            DDVariable variable(ref);
            variable.SetTypeInfo(platform::hart::DDVariableType(platform::hart::ddvTFloat, 4));
            variable.SetValue(Variant(0.0));
            variable.SetAvailable(true);
            db->AddObject(variable.Entry());
            refs.push_back(std::move(ref));
        }
    }
};

void BM_AddObject(benchmark::State& state) {
    for (auto _ : state) {
        Filled filled;
        benchmark::DoNotOptimize(filled.db->Count());
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(BM_AddObject)->Unit(benchmark::kMillisecond);

void BM_ReadObject(benchmark::State& state) {
    Filled filled;
    for (auto _ : state)
        for (const auto& ref : filled.refs)
            benchmark::DoNotOptimize(filled.db->ReadObject(ref));
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(BM_ReadObject)->Unit(benchmark::kMillisecond);

void BM_WriteValue(benchmark::State& state) {
    Filled filled;
    double value = 0;
    for (auto _ : state) {
        value += 1;
        for (const auto& ref : filled.refs)
            filled.db->WriteValue(ref, Variant(value));
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

void BM_ReadChangeWriteObject(benchmark::State& state) {
    Filled filled;
    double value = 0;
    for (auto _ : state) {
        value += 1;
        for (const auto& ref : filled.refs) {
            auto entry = filled.db->ReadObject(ref);
            entry->MakeVariable().SetValue(Variant(value));
            filled.db->WriteObject(*entry);
        }
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(BM_ReadChangeWriteObject)->Unit(benchmark::kMillisecond);

void BM_FindEveryVariable(benchmark::State& state) {
    Filled filled;
    for (auto _ : state) {
        std::int32_t found = 0;
        for (auto position = filled.db->FindNextObject(1, DDObjectKind::Variable); position != -1;
             position = filled.db->FindNextObject(position + 1, DDObjectKind::Variable))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}
BENCHMARK(BM_FindEveryVariable)->Unit(benchmark::kMillisecond);

} // namespace
