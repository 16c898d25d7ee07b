#pragma once

#include "platform/com/Variant.h"

namespace platform::async {

/// The events of an Asynchronizer, for an owner that sinks them through an interface. Both
/// members do nothing unless overridden, so an owner that only uses the timer (or only
/// signals) implements one. They run on the dispatcher's thread, possibly inside a nested
/// dispatch step; an owner that must not be re-entered guards itself.
class AsynchronizerEvents {
public:
    virtual ~AsynchronizerEvents() = default;
    /// One interval of the started timer has passed.
    virtual void TimerEvent() {}
    /// A signal posted with `value` comes back.
    virtual void SignalEvent(const platform::com::Variant& /*value*/) {}
};

} // namespace platform::async
