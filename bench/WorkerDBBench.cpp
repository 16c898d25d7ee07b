// Reading and writing the variables of a large DD through the worker database, without a
// component set (so no views are told): the cost of the database itself.
//
// Filling a database mostly costs fresh memory: every entry holds its own copy of its variable
// (about 1.1 KB in all), and when the heap has handed the pages of a released database back to
// the system, the next one faults them in again. Whether that happens depends on the heap's
// history, not on the database, which is why BM_AddPreparedEntries shows both cases.

#include "Lib/database/CDDWorkerDB.h"
#include "platform/hart/DDVariable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;

constexpr int kVariables = 10'000;

/// Seconds per variable, shown as e.g. "per_add=1.2us".
benchmark::Counter perVariable() {
    return benchmark::Counter(kVariables, benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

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
    state.counters["per_add"] = perVariable();
}
BENCHMARK(BM_AddObject)->Unit(benchmark::kMillisecond);

// The database's share alone: the entries exist beforehand (as a DD library hands them over) and
// releasing the database is not timed. Argument 1 hands the released memory back to the system
// before each fill, so that every entry lands on a page touched for the first time.
void BM_AddPreparedEntries(benchmark::State& state) {
    const bool freshPages = state.range(0) != 0;
    const Filled source;
    std::vector<platform::hart::WorkerDBEntry> entries;
    entries.reserve(kVariables);
    for (const auto& ref : source.refs)
        entries.push_back(*source.db->ReadObject(ref));
    for (auto _ : state) {
        auto db = std::make_shared<lib::CDDWorkerDB>();
        for (const auto& entry : entries)
            db->AddObject(entry);
        benchmark::DoNotOptimize(db->Count());
        state.PauseTiming();
        db.reset();
        if (freshPages)
            malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
    state.counters["per_add"] = perVariable();
}
BENCHMARK(BM_AddPreparedEntries)
    ->ArgName("fresh_pages")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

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
