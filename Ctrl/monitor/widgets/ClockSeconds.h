#pragma once

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"

#include <cstdint>

namespace ctrl {

/// The thread dispatcher's clock in whole seconds, as a clock that shows seconds tells them: two
/// readings within one such second are equal. For the widgets that count seconds between user
/// actions or values; virtual under test.
inline std::int64_t clockSeconds() {
    return platform::async::Dispatcher::current().clock().now().count() / 1000;
}

} // namespace ctrl
