#include "Lib/common/ValueAge.h"

#include "Lib/common/PlatformNames.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/hart/DDVariable.h"

namespace lib {

std::optional<double> valueTimeNow() noexcept {
    std::optional<double> now;
    ignoreErrors([&] { now = platform::async::Dispatcher::current().clock().localNow(); });
    return now;
}

bool isAvailableNow(const platform::hart::DDVariable& variable) noexcept {
    if (!variable.CanExpire())
        return variable.Available();
    const auto now = valueTimeNow();
    return !now || variable.IsAvailableNow(*now);
}

} // namespace lib
