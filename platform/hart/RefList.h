#pragma once

#include "platform/hart/DDObjectRef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::hart {

/// Ordered list of DDObjectRef with positions 1..Count. A long list keeps a hashed index by
/// name, so that `Contains` and `Find` stay cheap on the kernel's command and relation lists and
/// the GUI bridge's refresh sets; a short one (most lists inside DD objects) is scanned, and a
/// copy never copies the index: it is built again when a long copy is first searched.
/// Duplicates are allowed: a list keeps what it is given. Items are handed out read-only, so
/// that the index always matches them, and copies share them until one of them changes: DD
/// objects are copied at nearly every kernel call, their lists hardly ever change.
class RefList {
public:
    using const_iterator = std::vector<DDObjectRef>::const_iterator;

    RefList() = default;
    RefList(const RefList& other) noexcept : m_items(other.m_items) {}
    RefList(RefList&& other) noexcept;
    RefList& operator=(const RefList& other);
    RefList& operator=(RefList&& other) noexcept;
    ~RefList() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(items().size()); }
    /// Appends a copy of `ref`; answers its position.
    std::int32_t Add(const DDObjectRef& ref);
    /// The reference at `position` (1-based); run-time error 9 outside 1..Count.
    const DDObjectRef& Item(std::int32_t position) const;
    /// Removes the reference at `position` (1-based); run-time error 9 outside 1..Count.
    void Remove(std::int32_t position);
    /// Removes the first reference that names the same object; false when there is none.
    bool RemoveRef(const DDObjectRef& ref);
    void Clear() noexcept;
    /// True when a reference of the same name and kind is in the list.
    bool Contains(const DDObjectRef& ref) const { return Find(ref.Name(), ref.Kind(), 1) != 0; }
    /// Position of the first reference at or after `from` with that exact name and kind;
    /// 0 when there is none.
    std::int32_t Find(const std::string& name, DDObjectKind kind, std::int32_t from = 1) const;

    const_iterator begin() const noexcept { return items().begin(); }
    const_iterator end() const noexcept { return items().end(); }

    bool operator==(const RefList& other) const { return items() == other.items(); }

private:
    /// Lists up to this long are scanned: cheaper than hashing the name.
    static constexpr std::size_t kScannedLength = 16;

    void rebuildIndex() const;

    using Items = std::vector<DDObjectRef>;
    using Index = std::unordered_map<std::string, std::vector<std::int32_t>>;

    const Items& items() const noexcept { return m_items ? *m_items : emptyItems(); }
    static const Items& emptyItems() noexcept;
    /// The items for a change: this list's own, no longer shared with a copy.
    Items& ownItems();

    /// nullptr while the list is empty; shared with copies, never changed while shared.
    std::shared_ptr<Items> m_items;
    // name -> 0-based positions in ascending order; built on the first search of a long list
    // and dropped by a removal or a copy. Most lists never have one: a DD variable alone holds
    // seven lists, and is copied, moved and destroyed at nearly every kernel call.
    mutable std::unique_ptr<Index> m_index;
};

} // namespace platform::hart
