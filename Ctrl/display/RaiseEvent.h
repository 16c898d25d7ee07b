#pragma once

#include "Ctrl/PlatformNames.h"

#include <QtGlobal>

#include <memory>

namespace ctrl {

/// Calls `event` with the listener that `sink` holds, while it lives. What the listener raises is
/// reported and goes no further: an exception must never cross Qt's event loop, and a control
/// goes on whatever its host made of an event.
template <class Sink, class Event>
void raiseEvent(const std::weak_ptr<Sink>& sink, const char* control, const char* name,
                Event&& event) {
    if (const auto listener = sink.lock())
        trapErrors([&] { event(*listener); },
                   [&](const ComError& error) {
                       qWarning("%s: %s handler failed: %s", control, name, error.what());
                   });
}

} // namespace ctrl
