// How long fdtframe takes to refuse an instance file of some 60 MB that its checksum lets
// through: it reads the file piece by piece and stops at the first line no instance holds.
#include "frame/InstanceFile.h"

#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kSize = std::size_t{60} << 20;

/// An instance whose only entry after its layout is a key no instance has, holding 31 million
/// numbers, with its checksum.
std::string unknownKeyFile() {
    std::string body = "PropertyBag 1\n"
                       "\"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION\" = I2 1\n"
                       "\"big\" = Array R8 0 [1";
    body.reserve(kSize + 16);
    while (body.size() < kSize)
        body += ",1";
    body += "]\n";
    return frame::InstanceFile::checksumLine(body) + body;
}

/// The same size in items that are each within bounds, until the most a file may take.
std::string manyItemsFile() {
    std::string body = "PropertyBag 1\n"
                       "\"PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION\" = I2 1\n"
                       "\"FDTONLINEDATA_COUNT\" = I4 32767\n";
    body.reserve(kSize + 4096);
    const std::string text(1800, 'x');
    for (int i = 1; i <= 32767; ++i) {
        const auto index = std::to_string(i);
        body += "\"FDTONLINEDATA_NAME" + index + "\" = BSTR \"TSY\xE2\x80\xA0v" + index +
                "\"\n\"FDTONLINEDATA_TYPE" + index + "\" = I4 8\n\"FDTONLINEDATA_DATA" + index +
                "\" = BSTR \"" + text + "\"\n";
    }
    return frame::InstanceFile::checksumLine(body) + body;
}

void refuse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        bool refused = false;
        try {
            frame::InstanceFile::bagOf(text, "hostile.dtm");
        } catch (const platform::com::ComError&) {
            refused = true;
        }
        if (!refused)
            state.SkipWithError("the file was not refused");
        benchmark::DoNotOptimize(refused);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void BM_RefuseUnknownKeyOf60MB(benchmark::State& state) {
    static const auto text = unknownKeyFile();
    refuse(state, text);
}
BENCHMARK(BM_RefuseUnknownKeyOf60MB)->Unit(benchmark::kMillisecond);

void BM_RefuseItemsBeyondTheDataSet(benchmark::State& state) {
    static const auto text = manyItemsFile();
    refuse(state, text);
}
BENCHMARK(BM_RefuseItemsBeyondTheDataSet)->Unit(benchmark::kMillisecond);

} // namespace
