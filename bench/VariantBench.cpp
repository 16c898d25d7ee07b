/*
 * Times Variant's conversions between numbers and text, its rounding to 16 bits, and Collection's
 * lookup by key. Each benchmark walks a small set of inputs with a running index taken modulo
 * their count, so its figure averages over easy and hard values alike.
 */
#include "platform/com/Collection.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using platform::com::Collection;
using platform::com::Variant;

namespace {

const std::vector<double> kNumbers{0.1, 1.5, -273.15, 1e20, 1.0 / 3.0, 123456.789, 1.5e-7, 42};

void DoubleToText(benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
        std::string text = Variant(kNumbers[k++ % kNumbers.size()]).toString();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(DoubleToText);

void TextToDouble(benchmark::State& state) {
    std::vector<Variant> texts;
    for (const double number : kNumbers)
        texts.emplace_back(Variant(number).toString());
    std::size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(texts[k++ % texts.size()].toDouble());
}
BENCHMARK(TextToDouble);

void Int16RoundingHalfEven(benchmark::State& state) {
    // Under half-even rounding 2.5 becomes 2, 3.5 becomes 4 and 12345.5 becomes 12346; 32767.4
    // rounds to 32767, the largest value 16 signed bits hold.
    const std::vector<Variant> values{2.5, 3.5, -2.5, 32767.4, -7.49, 0.5, 100.0, 12345.5};
    std::size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(values[k++ % values.size()].toInt16());
}
BENCHMARK(Int16RoundingHalfEven);

void CollectionLookupByKey(benchmark::State& state) {
    Collection<int> list;
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i) {
        keys.push_back("Variable_" + std::to_string(i));
        list.add(i, keys.back());
    }
    std::size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.item(keys[k++ % keys.size()]));
}
// The two sizes show how a lookup's cost depends on the length of the list.
BENCHMARK(CollectionLookupByKey)->Arg(16)->Arg(4096);

} // namespace
