#pragma once

#include <cstdint>
#include <memory>

namespace lib {

class CallStack;

/// A GUI bridge whose trace objects, while nothing hears them, only write its call stack: a
/// kernel call then writes its entry into that stack itself, exactly as such a trace object
/// would, without making one for each call.
class QuietTraceStack {
public:
    /// The call stack the bridge's trace objects write, and in `infoLevel` the level they render
    /// objects at; nullptr when its trace objects pass their calls on, or are not plain ones.
    virtual std::shared_ptr<CallStack> QuietStack(std::int32_t& infoLevel) const = 0;

protected:
    ~QuietTraceStack() = default;
};

} // namespace lib
