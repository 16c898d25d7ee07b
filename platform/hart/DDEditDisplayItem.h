#pragma once

#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <optional>

namespace platform::hart {

/// One display or edit item of an edit display: the object it shows and its bound entry.
class DDEditDisplayItem {
public:
    DDEditDisplayItem() = default;
    explicit DDEditDisplayItem(DDObjectRef reference) : m_reference(std::move(reference)) {}

    const DDObjectRef& Reference() const noexcept { return m_reference; }
    void SetReference(DDObjectRef reference) { m_reference = std::move(reference); }
    const std::optional<WorkerDBEntry>& Entry() const noexcept { return m_entry; }
    std::optional<WorkerDBEntry>& Entry() noexcept { return m_entry; }
    void SetEntry(std::optional<WorkerDBEntry> entry) { m_entry = std::move(entry); }

    bool operator==(const DDEditDisplayItem&) const = default;

private:
    DDObjectRef m_reference;
    std::optional<WorkerDBEntry> m_entry;
};

} // namespace platform::hart
