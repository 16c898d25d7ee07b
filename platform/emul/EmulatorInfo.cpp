/*
 * Appends without looking for repeats and searches front to back, so the earliest of several equal
 * names wins.
 */
#include "platform/emul/EmulatorInfo.h"

#include "platform/com/CaseFold.h"

namespace platform::emul {

void EmulatorInfo::Add(const platform::com::Variant& value, const std::string& name,
                       std::int32_t first, std::int32_t second) {
    m_entries.push_back({value, name, first, second});
}

// The result points into the vector, so a later Add may invalidate it.
const EmulatorInfoEntry* EmulatorInfo::find(const std::string& name) const noexcept {
    for (const auto& entry : m_entries)
        if (platform::com::equalsIgnoringCase(entry.name, name))
            return &entry;
    return nullptr;
}

} // namespace platform::emul
