/*
 * Small helpers for GUID texts, tick intervals and number checks. GUID errors are turned into
 * false or an empty text instead of being thrown, while the interval check reads the clock of the
 * thread's dispatcher and therefore needs one.
 */
#include "Lib/common/API32Helpers.h"

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"

#include <cmath>

namespace lib {

bool CreateGuid(GUID& guid) {
    return platform::com::ignoreErrors([&] { guid = GUID::create(); });
}

std::string GuidToText(const GUID& guid) {
    std::string text;
    platform::com::ignoreErrors([&] { text = guid.toBracedString(); });
    return text;
}

std::string CreateGuidText(const Variant& withBraces) {
    GUID guid;
    if (!CreateGuid(guid))
        return {};
    std::string text = GuidToText(guid);
    bool keepBraces = false;
    // A missing value, or one that cannot be converted, counts as False; so does the number 1,
    // since the test is for exactly -1.
    platform::com::ignoreErrors(
        [&] { keepBraces = !withBraces.isMissing() && withBraces.toInt32() == -1; });
    if (!keepBraces && text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    return text;
}

bool IntervalElapsed(std::int32_t& startTick, std::int32_t intervalMs) {
    // The counter is read as the signed 32-bit value older callers store; the difference is
    // taken in 64 bits so that it cannot overflow near the counter's limits.
    const auto now =
        static_cast<std::int32_t>(platform::async::Dispatcher::current().clock().tickCount());
    // With startTick 1000 and intervalMs 500, a count of 1499 gives 499 and false; 1500 gives 500,
    // returns true and becomes the new start. A negative difference counts as elapsed, so a
    // wrapped counter cannot block the caller.
    const std::int64_t elapsed = std::int64_t{now} - std::int64_t{startTick};
    if (elapsed >= 0 && elapsed < intervalMs)
        return false;
    startTick = now;
    return true;
}

bool IsNotANumber(const Variant& value) {
    // Looks at the stored type without converting, so a text such as "NaN" gives false.
    if (const auto* single = std::get_if<float>(&value.storage()))
        return !std::isfinite(*single);
    if (const auto* number = std::get_if<double>(&value.storage()))
        return !std::isfinite(*number);
    return false;
}

} // namespace lib
