#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::emul {

/// One entry of an EmulatorInfo list: a named value and two numbers the emulator keeps with it.
struct EmulatorInfoEntry {
    platform::com::Variant value;
    std::string name;
    std::int32_t first = 0;
    std::int32_t second = 0;
};

/// The emulator's list of names and values: the request or reply variables of one exchange, or
/// the emulator's answer given as names and values. Entries stay in the order they were added;
/// names may repeat.
class EmulatorInfo : public virtual platform::com::IUnknown {
public:
    void Add(const platform::com::Variant& value, const std::string& name, std::int32_t first,
             std::int32_t second);
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_entries.size()); }
    /// The first entry named `name` (compared without regard to case); nullptr when none is.
    const EmulatorInfoEntry* find(const std::string& name) const noexcept;

    std::vector<EmulatorInfoEntry>::const_iterator begin() const noexcept {
        return m_entries.begin();
    }
    std::vector<EmulatorInfoEntry>::const_iterator end() const noexcept { return m_entries.end(); }

private:
    std::vector<EmulatorInfoEntry> m_entries;
};

} // namespace platform::emul
