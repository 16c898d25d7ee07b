#pragma once

#include <optional>

namespace platform::hart {
class DDVariable;
}

namespace lib {

/// The time stamp of a value read from or written to the device now: the local date and time
/// of the thread's clock, as a date serial in whole seconds. None on a thread without a clock
/// (only ever a part of the library tested on its own): its values are not stamped and never
/// expire.
std::optional<double> valueTimeNow() noexcept;

/// Whether the variable's value is available now: its availability flag, with its availability
/// time counted from its time stamp on the thread's clock. The clock is read only when the
/// value can expire at all, so that the common answers cost nothing.
bool isAvailableNow(const platform::hart::DDVariable& variable) noexcept;

} // namespace lib
