#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/hart/WorkerDBEntry.h"

#include <optional>

namespace ctrl {

/// A copy of a DD object's worker-database entry, kept in the Tag of the display item that shows
/// the object. The copy is the item's own: later changes in the database do not reach it.
class EntryTag final : public IUnknown {
public:
    explicit EntryTag(platform::hart::WorkerDBEntry entry) : m_entry(std::move(entry)) {}

    const platform::hart::WorkerDBEntry& Entry() const { return m_entry; }

    /// A Tag holding a copy of `entry`.
    static Variant wrap(const platform::hart::WorkerDBEntry& entry);
    /// A copy of the entry in `tag`; none when the tag holds no entry.
    static std::optional<platform::hart::WorkerDBEntry> copyOf(const Variant& tag);
    /// The entry in `tag` itself, to read without copying it; nullptr when the tag holds none.
    /// Valid while the tag holds it.
    static const platform::hart::WorkerDBEntry* peek(const Variant& tag);

private:
    platform::hart::WorkerDBEntry m_entry;
};

} // namespace ctrl
