#include "platform/hart/DDTransactionList.h"

#include <algorithm>
#include <utility>

namespace platform::hart {

std::int32_t DDTransactionList::Add(DDTransaction transaction) {
    const auto found = std::find_if(
        begin(), end(), [&](const DDTransaction& t) { return t.Number() == transaction.Number(); });
    if (found == end())
        return OneBasedList::Add(std::move(transaction));
    *found = std::move(transaction);
    return static_cast<std::int32_t>(found - begin()) + 1;
}

const DDTransaction* DDTransactionList::ItemByNumber(std::int32_t number) const noexcept {
    const auto found = std::find_if(
        begin(), end(), [number](const DDTransaction& t) { return t.Number() == number; });
    return found == end() ? nullptr : &*found;
}

DDTransaction* DDTransactionList::ItemByNumber(std::int32_t number) noexcept {
    return const_cast<DDTransaction*>(std::as_const(*this).ItemByNumber(number));
}

} // namespace platform::hart
