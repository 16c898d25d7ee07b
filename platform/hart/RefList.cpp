/*
 * Keeps an ordered list of object references whose storage is shared between copies until one of
 * them changes. Add and Remove go through ownItems, which detaches shared storage first, while
 * reads use items and never copy. Find scans up to 16 entries and uses a name index, built on
 * demand, for longer lists. Add extends an existing index; removal, clearing and copy assignment
 * drop it.
 */
#include "platform/hart/RefList.h"

#include "platform/com/ComError.h"

#include <algorithm>

namespace platform::hart {

namespace {

void checkPosition(std::int32_t position, std::int32_t count) {
    if (position < 1 || position > count)
        throw com::ComError(com::kSubscriptOutOfRange, "RefList",
                            "position " + std::to_string(position) + " outside 1.." +
                                std::to_string(count));
}

} // namespace

const RefList::Items& RefList::emptyItems() noexcept {
    static const Items empty;
    return empty;
}

// A clone keeps the order of the items, so positions in an existing index stay valid across it.
RefList::Items& RefList::ownItems() {
    if (!m_items)
        m_items = std::make_shared<Items>();
    else if (m_items.use_count() > 1)
        m_items = std::make_shared<Items>(*m_items);
    return *m_items;
}

// A moved-from pointer is null, so the moved-from list is empty as it is.
RefList::RefList(RefList&& other) noexcept = default;

RefList& RefList::operator=(const RefList& other) {
    if (this != &other) {
        m_items = other.m_items;
        m_index.reset();
    }
    return *this;
}

RefList& RefList::operator=(RefList&& other) noexcept = default;

std::int32_t RefList::Add(const DDObjectRef& ref) {
    ownItems().push_back(ref);
    // The index holds 0-based positions, one less than the answer; appending the highest one keeps
    // its bucket ascending.
    const auto position = Count();
    if (m_index)
        (*m_index)[ref.Name()].push_back(position - 1);
    return position;
}

const DDObjectRef& RefList::Item(std::int32_t position) const {
    checkPosition(position, Count());
    return items()[static_cast<std::size_t>(position - 1)];
}

void RefList::Remove(std::int32_t position) {
    checkPosition(position, Count());
    auto& own = ownItems();
    own.erase(own.begin() + (position - 1));
    // Positions behind the removed one all move; rebuilding once on the next lookup is cheaper
    // than patching every bucket now when several removals follow each other.
    m_index.reset();
}

bool RefList::RemoveRef(const DDObjectRef& ref) {
    const auto position = Find(ref.Name(), ref.Kind(), 1);
    if (position == 0)
        return false;
    Remove(position);
    return true;
}

// Gives up only this list's hold on the items; copies sharing them keep theirs.
void RefList::Clear() noexcept {
    m_items.reset();
    m_index.reset();
}

std::int32_t RefList::Find(const std::string& name, DDObjectKind kind, std::int32_t from) const {
    // A start below 1 counts as 1; one past the end finds nothing and gives 0.
    const auto first = static_cast<std::size_t>(std::max<std::int32_t>(from, 1) - 1);
    const Items& list = items();
    if (list.size() <= kScannedLength) {
        for (std::size_t i = first; i < list.size(); ++i)
            if (list[i].Kind() == kind && list[i].Name() == name)
                return static_cast<std::int32_t>(i) + 1;
        return 0;
    }
    if (!m_index)
        rebuildIndex();
    const auto bucket = m_index->find(name);
    if (bucket == m_index->end())
        return 0;
    // Buckets group by name alone, so the kind is still compared. With positions 0, 2, 5 and
    // `from` 3, the search starts at 2 and answers 3 if the kind matches.
    const auto& positions = bucket->second;
    for (auto it =
             std::lower_bound(positions.begin(), positions.end(), static_cast<std::int32_t>(first));
         it != positions.end(); ++it) {
        if (list[static_cast<std::size_t>(*it)].Kind() == kind)
            return *it + 1;
    }
    return 0;
}

// Walking front to back leaves each bucket ascending, as the lower_bound in Find requires.
void RefList::rebuildIndex() const {
    auto index = std::make_unique<Index>();
    const Items& list = items();
    for (std::size_t i = 0; i < list.size(); ++i)
        (*index)[list[i].Name()].push_back(static_cast<std::int32_t>(i));
    m_index = std::move(index);
}

} // namespace platform::hart
