// The kernel opens a trace scope on every public call, so the cost of a scope is paid on every
// read, write and attribute computation, with or without an external tracer.
#include "Lib/common/CExtTraceConn.h"
#include "Lib/common/CTraceObj.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// A kernel call's scope: entry, one argument line, exit.
void BM_ScopeWithoutTracer(benchmark::State& state) {
    const platform::registry::ScopedRegistry registry(
        std::make_shared<const platform::registry::Registry>());
    const auto connection = lib::CExtTraceConn::create();
    const auto stack = std::make_shared<lib::CallStack>();
    const std::string name = "ReadVariable";
    for (auto _ : state) {
        const auto trace = lib::CTraceObj::create(stack, nullptr, connection);
        trace->AddStack("[ " + name);
        trace->TraceStack("> Def: pressure [Variable]");
        trace->ReleaseStack("] " + name + ": Exit(1)");
    }
    connection->PrepareTermination();
}
BENCHMARK(BM_ScopeWithoutTracer);

/// A chain of nested calls left by an error: every scope folds into the one below.
void BM_FoldOfNestedScopes(benchmark::State& state) {
    const auto depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto stack = std::make_shared<lib::CallStack>();
        {
            std::vector<std::shared_ptr<lib::CTraceObj>> open;
            for (int i = 0; i < depth; ++i) {
                open.push_back(std::make_shared<lib::CTraceObj>(stack));
                open.back()->AddStack("[ call " + std::to_string(i));
            }
            while (!open.empty())
                open.pop_back();
        }
        benchmark::DoNotOptimize(stack->Count());
    }
}
BENCHMARK(BM_FoldOfNestedScopes)->Arg(4)->Arg(32);

} // namespace
