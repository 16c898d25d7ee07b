#pragma once

#include "platform/hart/DDStatusClassItem.h"
#include "platform/hart/OneBasedList.h"

#include <cstdint>

namespace platform::hart {

/// The status classes of one bit of a bit enumeration (error, warning, "read with command 48",
/// ...: DD class numbers 0 to 63) and the further status entries that bit carries.
class DDStatusClassSet {
public:
    /// True when the bit belongs to status class `classNo`; false for numbers outside 0..63.
    bool Holds(std::int32_t classNo) const noexcept {
        return classNo >= 0 && classNo < 64 && (m_classes >> classNo) & 1u;
    }
    /// Adds (or with on = false removes) a status class; numbers outside 0..63 are ignored.
    void SetClass(std::int32_t classNo, bool on = true) noexcept {
        if (classNo < 0 || classNo >= 64)
            return;
        const auto bit = std::uint64_t{1} << classNo;
        m_classes = on ? (m_classes | bit) : (m_classes & ~bit);
    }
    const OneBasedList<DDStatusClassItem>& Items() const noexcept { return m_items; }
    OneBasedList<DDStatusClassItem>& Items() noexcept { return m_items; }

    bool operator==(const DDStatusClassSet&) const = default;

private:
    std::uint64_t m_classes = 0;
    OneBasedList<DDStatusClassItem> m_items;
};

} // namespace platform::hart
