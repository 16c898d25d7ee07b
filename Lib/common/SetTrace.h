#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

/// Writes `text` at `level` through a trace object of the set's GUI bridge. Nothing happens
/// without a set or bridge, and a failure of the tracer is swallowed: losing the line is all that
/// can go wrong, so callers trace from their error paths without a trap of their own.
void traceOnSet(const std::shared_ptr<platform::hart::IDDComponents>& set, std::int32_t level,
                const std::string& text) noexcept;

} // namespace lib
