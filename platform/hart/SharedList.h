#pragma once

#include "platform/hart/OneBasedList.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform::hart {

/// An ordered list addressed by positions 1..Count, as OneBasedList, whose copies share the
/// items until one of them changes: for the lists inside DD objects that the kernel copies at
/// nearly every call and hardly ever changes (a command's transactions, with every item of
/// every frame, and its response codes, with their texts). A position outside 1..Count raises
/// run-time error 9 (subscript out of range).
///
/// A list that has handed out a way to change an item (any access that is not const) is copied
/// whole from then on, since what it handed out may still change it.
template <class T> class SharedList {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() = default;
    SharedList(const SharedList& other) : m_items(other.forCopy()) {}
    // A moved-from pointer is null, so the moved-from list is empty as it is.
    SharedList(SharedList&& other) noexcept
        : m_items(std::move(other.m_items)), m_lent(std::exchange(other.m_lent, false)) {}
    SharedList& operator=(const SharedList& other) {
        if (this != &other) {
            m_items = other.forCopy();
            m_lent = false;
        }
        return *this;
    }
    SharedList& operator=(SharedList&& other) noexcept {
        if (this != &other) {
            m_items = std::move(other.m_items);
            m_lent = std::exchange(other.m_lent, false);
        }
        return *this;
    }
    ~SharedList() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(items().size()); }
    bool IsEmpty() const noexcept { return items().empty(); }

    /// Appends `item`; answers its position.
    std::int32_t Add(T item) {
        own().push_back(std::move(item));
        return Count();
    }
    /// The item at `position` (1-based).
    const T& Item(std::int32_t position) const { return items()[checkedIndex(position)]; }
    T& Item(std::int32_t position) {
        const auto index = checkedIndex(position);
        return lend()[index];
    }
    /// Removes the item at `position` (1-based); the items behind it move up by one.
    void Remove(std::int32_t position) {
        const auto index = checkedIndex(position);
        auto& all = own();
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void Clear() noexcept {
        m_items.reset();
        m_lent = false;
    }

    const_iterator begin() const noexcept { return items().begin(); }
    const_iterator end() const noexcept { return items().end(); }
    iterator begin() { return lend().begin(); }
    iterator end() { return lend().end(); }

    bool operator==(const SharedList& other) const {
        return m_items == other.m_items || items() == other.items();
    }

protected:
    const std::vector<T>& items() const noexcept { return m_items ? *m_items : emptyItems(); }
    /// The items for a change the list makes itself: its own, no longer shared.
    std::vector<T>& own() {
        if (!m_items)
            m_items = std::make_shared<std::vector<T>>();
        else if (m_items.use_count() > 1)
            m_items = std::make_shared<std::vector<T>>(*m_items);
        return *m_items;
    }
    /// The items for a change made through what the list hands out: own(), marked as lent.
    std::vector<T>& lend() {
        auto& all = own();
        m_lent = true;
        return all;
    }
    std::size_t checkedIndex(std::int32_t position) const {
        return oneBasedIndex(position, Count());
    }

private:
    static const std::vector<T>& emptyItems() noexcept {
        static const std::vector<T> empty;
        return empty;
    }
    /// The items a copy of this list starts with.
    std::shared_ptr<std::vector<T>> forCopy() const {
        if (m_lent && m_items)
            return std::make_shared<std::vector<T>>(*m_items);
        return m_items;
    }

    /// nullptr while the list is empty; shared with copies while none of them has lent it.
    std::shared_ptr<std::vector<T>> m_items;
    /// A way to change the items may be held outside the list: copies take their own.
    bool m_lent = false;
};

} // namespace platform::hart
