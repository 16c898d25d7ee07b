/*
 * Searches the entries one by one, by value or for the maximum, so neither lookup depends on their
 * order.
 */
#include "platform/hart/DDEnumList.h"

#include <algorithm>

namespace platform::hart {

const DDEnumItem* DDEnumList::ItemByValue(std::int32_t value) const noexcept {
    const auto found = std::find_if(
        begin(), end(), [value](const DDEnumItem& item) { return item.Value() == value; });
    return found == end() ? nullptr : &*found;
}

std::int32_t DDEnumList::LargestValue() const noexcept {
    // On an empty range max_element returns end(), which must not be dereferenced.
    if (IsEmpty())
        return 0;
    return std::max_element(
               begin(), end(),
               [](const DDEnumItem& a, const DDEnumItem& b) { return a.Value() < b.Value(); })
        ->Value();
}

} // namespace platform::hart
