#pragma once

#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <optional>

namespace platform::hart {

/// One item of a DD menu: the object it shows, its qualifiers (numbered flags; 1 = read-only)
/// and the worker-database entry cached for it while the menu is shown.
class DDMenuItem {
public:
    DDMenuItem() = default;
    explicit DDMenuItem(DDObjectRef reference) : m_reference(std::move(reference)) {}

    /// The referenced object; a new item holds an unset reference to be set up in place.
    const DDObjectRef& Reference() const noexcept { return m_reference; }
    DDObjectRef& Reference() noexcept { return m_reference; }
    void SetReference(DDObjectRef reference) { m_reference = std::move(reference); }
    /// Qualifier number `n` (0..63) is set; numbers outside answer False.
    bool Qualifier(std::int32_t n) const noexcept {
        return n >= 0 && n < 64 && ((m_qualifiers >> n) & 1u) != 0;
    }
    /// Sets or clears qualifier `n`; numbers outside 0..63 are ignored.
    void SetQualifier(std::int32_t n, bool on = true) noexcept {
        if (n < 0 || n >= 64)
            return;
        const auto bit = std::uint64_t{1} << n;
        m_qualifiers = on ? (m_qualifiers | bit) : (m_qualifiers & ~bit);
    }
    bool IsReadOnly() const noexcept { return Qualifier(kMenuItemReadOnly); }
    /// The cached entry of the referenced object; none until a caller binds one.
    const std::optional<WorkerDBEntry>& Entry() const noexcept { return m_entry; }
    std::optional<WorkerDBEntry>& Entry() noexcept { return m_entry; }
    void SetEntry(std::optional<WorkerDBEntry> entry) { m_entry = std::move(entry); }
    /// An independent copy (with a copy of the cached entry).
    DDMenuItem Copy() const { return *this; }

    bool operator==(const DDMenuItem&) const = default;

private:
    DDObjectRef m_reference;
    std::uint64_t m_qualifiers = 0;
    std::optional<WorkerDBEntry> m_entry;
};

} // namespace platform::hart
