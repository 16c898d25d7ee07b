#pragma once

#include "platform/com/ComError.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::hart {

/// The index of `position` (1-based) in a list of `count` items; a position outside 1..count
/// raises run-time error 9 (subscript out of range).
inline std::size_t oneBasedIndex(std::int32_t position, std::int32_t count) {
    if (position < 1 || position > count)
        throw com::ComError(com::kSubscriptOutOfRange, "OneBasedList",
                            "position " + std::to_string(position) + " outside 1.." +
                                std::to_string(count));
    return static_cast<std::size_t>(position - 1);
}

/// An ordered list addressed by positions 1..Count, the way the DD object model's lists are.
/// Enumeration (begin/end) runs in insertion order. A position outside 1..Count raises run-time
/// error 9 (subscript out of range), so a caller's off-by-one shows at once.
template <class T> class OneBasedList {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    OneBasedList() = default;
    OneBasedList(std::initializer_list<T> items) : m_items(items) {}

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_items.size()); }
    bool IsEmpty() const noexcept { return m_items.empty(); }

    /// Appends `item`; answers its position.
    std::int32_t Add(T item) {
        m_items.push_back(std::move(item));
        return Count();
    }
    /// The item at `position` (1-based).
    const T& Item(std::int32_t position) const { return m_items[checkedIndex(position)]; }
    T& Item(std::int32_t position) { return m_items[checkedIndex(position)]; }
    /// Removes the item at `position` (1-based); the items behind it move up by one.
    void Remove(std::int32_t position) {
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(checkedIndex(position)));
    }
    void Clear() noexcept { m_items.clear(); }

    iterator begin() noexcept { return m_items.begin(); }
    iterator end() noexcept { return m_items.end(); }
    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }

    bool operator==(const OneBasedList&) const = default;

protected:
    std::size_t checkedIndex(std::int32_t position) const {
        return oneBasedIndex(position, Count());
    }
    std::vector<T>& items() noexcept { return m_items; }
    const std::vector<T>& items() const noexcept { return m_items; }

private:
    std::vector<T> m_items;
};

} // namespace platform::hart
