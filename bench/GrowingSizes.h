#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

/// For BENCHMARK(...)->Apply(): sizes from `Low` to `High`, each four times the one before,
/// timed in milliseconds, with the times fitted to the size to report how they grow.
template <std::int64_t Low, std::int64_t High>
void growingSizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(4)
        ->Range(Low, High)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}

} // namespace bench
