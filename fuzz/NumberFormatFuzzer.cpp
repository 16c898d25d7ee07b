// Feeds arbitrary numbers, printf-style conversions, display patterns, DD display formats, DD
// printf texts and time formats to the formatters. Besides the sanitizers' findings it stops on
// an error other than the documented ones, on a scientific pattern whose digits differ from the
// exact decimal expansion, on a NaN or infinity shown as anything but its text, and on a time
// text that does not read back to itself.
//
// Input: a selector, the value's 64 bits, then the text (conversion, pattern or format).

#include "Lib/common/modDDPrintF.h"
#include "fuzz/FuzzSupport.h"
#include "platform/com/Collection.h"
#include "platform/com/ComError.h"
#include "platform/format/DisplayPattern.h"
#include "platform/format/NumberFormatter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using platform::com::ComError;
using platform::com::Locale;
using platform::com::Variant;
using platform::format::NumberFormatter;

using fuzzsupport::check;

/// Only the errors the formatters document may come out of them.
template <class Step> void documented(Step step) {
    fuzzsupport::onlyDocumentedErrors({platform::com::E_INVALIDARG, platform::com::kOverflow,
                                       platform::com::kTypeMismatch, platform::com::E_FAIL},
                                      step);
}

bool isSpecial(const std::string& text) {
    return text == lib::kNotANumberText || text == lib::kPlusInfiniteText ||
           text == lib::kMinusInfiniteText;
}

void scientific(FuzzedDataProvider& input, double value) {
    const int decimals = input.ConsumeIntegralInRange(0, NumberFormatter::kMaxFieldWidth);
    const char letter = input.ConsumeBool() ? 'e' : 'E';
    const std::string pattern =
        "#." + std::string(static_cast<std::size_t>(decimals), '0') + letter + "+00";
    const std::string text = platform::format::formatPattern(value, pattern, Locale::invariant());
    if (!std::isfinite(value)) {
        check(isSpecial(text));
        return;
    }
    if (value == 0)
        return; // the pattern shows no sign for a zero, printf shows "-0"
    // "#" keeps the point when there are no decimals, as the pattern does.
    const char format[] = {'%', '#', '.', '*', letter, '\0'};
    const int size = std::snprintf(nullptr, 0, format, decimals, value);
    std::string exact(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(exact.data(), exact.size(), format, decimals, value);
    exact.resize(static_cast<std::size_t>(size));
    check(text == exact);
}

void timeText(FuzzedDataProvider& input, double value) {
    static const char* const kFormats[] = {
        "", "%H:%M:%S", "%T", "%R", "%H:%M:%S.%f", "%I:%M:%S %p", "%H%M%S%f"};
    const char* format = kFormats[input.ConsumeIntegralInRange<std::size_t>(0, 6)];
    const auto& formatter = NumberFormatter::forThread();
    std::string text;
    try {
        text = formatter.FormatTime(value, format);
    } catch (const ComError& error) {
        check(error.number() == platform::com::E_INVALIDARG);
        return;
    }
    check(formatter.FormatTime(formatter.ParseTime(format, text), format) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto selector = input.ConsumeIntegralInRange(0, 6);
    const double value = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    switch (selector) {
    case 0:
        documented([&] {
            NumberFormatter::forThread().FormatNumber(value, input.ConsumeRemainingBytesAsString());
        });
        break;
    case 1: {
        const std::string pattern = input.ConsumeRemainingBytesAsString();
        documented([&] {
            const auto text = platform::format::formatPattern(value, pattern);
            check(std::isfinite(value) || isSpecial(text));
        });
        break;
    }
    case 2:
        scientific(input, value);
        break;
    case 3: {
        // DD printf never raises: a reference that cannot be rendered prints nothing.
        platform::com::Collection<Variant> values;
        values.add(Variant(value), "v");
        values.add(Variant(static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(value))), "n");
        values.add(Variant(std::string("text")), "t");
        lib::DDPrintF(input.ConsumeRemainingBytesAsString(), &values);
        break;
    }
    case 4: {
        const std::string pattern = lib::ConvertCFormat(input.ConsumeRemainingBytesAsString());
        documented([&] { platform::format::formatPattern(value, pattern); });
        break;
    }
    case 5: {
        const std::string format = input.ConsumeRandomLengthString(64);
        const std::string text = input.ConsumeRemainingBytesAsString();
        documented([&] { NumberFormatter::forThread().ParseTime(format, text); });
        documented([&] { NumberFormatter::forThread().FormatTime(value, format); });
        break;
    }
    default:
        timeText(input, value);
        break;
    }
    return 0;
}
