/*
 * Finds transactions by their number with one linear search, which adding and both lookups share,
 * so a replaced transaction keeps its position.
 */
#include "platform/hart/DDTransactionList.h"

#include <algorithm>
#include <utility>

namespace platform::hart {

namespace {

template <class List> auto findNumber(List& items, std::int32_t number) {
    return std::find_if(items.begin(), items.end(),
                        [number](const DDTransaction& t) { return t.Number() == number; });
}

} // namespace

std::int32_t DDTransactionList::Add(DDTransaction transaction) {
    auto& all = own();
    const auto found = findNumber(all, transaction.Number());
    if (found == all.end()) {
        all.push_back(std::move(transaction));
        return Count();
    }
    *found = std::move(transaction);
    // The offset counts from 0 and positions from 1: a match in the third slot gives 2 + 1 = 3.
    return static_cast<std::int32_t>(found - all.begin()) + 1;
}

const DDTransaction* DDTransactionList::ItemByNumber(std::int32_t number) const noexcept {
    const auto& all = items();
    const auto found = findNumber(all, number);
    return found == all.end() ? nullptr : &*found;
}

DDTransaction* DDTransactionList::ItemByNumber(std::int32_t number) {
    // A number not in the list returns before lend() is called. The search then runs again,
    // because the pointer has to point into the list that lend() returns.
    if (!std::as_const(*this).ItemByNumber(number))
        return nullptr;
    return &*findNumber(lend(), number);
}

} // namespace platform::hart
