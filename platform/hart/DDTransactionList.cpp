#include "platform/hart/DDTransactionList.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform::hart {

namespace {

std::size_t checkedIndex(std::int32_t position, std::int32_t count) {
    if (position < 1 || position > count)
        throw com::ComError(com::kSubscriptOutOfRange, "OneBasedList",
                            "position " + std::to_string(position) + " outside 1.." +
                                std::to_string(count));
    return static_cast<std::size_t>(position - 1);
}

} // namespace

const DDTransactionList::Items& DDTransactionList::emptyItems() noexcept {
    static const Items empty;
    return empty;
}

DDTransactionList::Items& DDTransactionList::own() {
    if (!m_items)
        m_items = std::make_shared<Items>();
    else if (m_items.use_count() > 1)
        m_items = std::make_shared<Items>(*m_items);
    return *m_items;
}

DDTransactionList::Items& DDTransactionList::lend() {
    auto& items = own();
    m_lent = true;
    return items;
}

std::shared_ptr<DDTransactionList::Items> DDTransactionList::forCopy() const {
    if (m_lent && m_items)
        return std::make_shared<Items>(*m_items);
    return m_items;
}

DDTransactionList::DDTransactionList(const DDTransactionList& other) : m_items(other.forCopy()) {}

// A moved-from pointer is null, so the moved-from list is empty as it is.
DDTransactionList::DDTransactionList(DDTransactionList&& other) noexcept
    : m_items(std::move(other.m_items)), m_lent(std::exchange(other.m_lent, false)) {}

DDTransactionList& DDTransactionList::operator=(const DDTransactionList& other) {
    if (this != &other) {
        m_items = other.forCopy();
        m_lent = false;
    }
    return *this;
}

DDTransactionList& DDTransactionList::operator=(DDTransactionList&& other) noexcept {
    if (this != &other) {
        m_items = std::move(other.m_items);
        m_lent = std::exchange(other.m_lent, false);
    }
    return *this;
}

std::int32_t DDTransactionList::Add(DDTransaction transaction) {
    auto& items = own();
    const auto found = std::find_if(items.begin(), items.end(), [&](const DDTransaction& t) {
        return t.Number() == transaction.Number();
    });
    if (found == items.end()) {
        items.push_back(std::move(transaction));
        return Count();
    }
    *found = std::move(transaction);
    return static_cast<std::int32_t>(found - items.begin()) + 1;
}

const DDTransaction& DDTransactionList::Item(std::int32_t position) const {
    return items()[checkedIndex(position, Count())];
}

DDTransaction& DDTransactionList::Item(std::int32_t position) {
    const auto index = checkedIndex(position, Count());
    return lend()[index];
}

void DDTransactionList::Remove(std::int32_t position) {
    const auto index = checkedIndex(position, Count());
    auto& items = own();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

void DDTransactionList::Clear() noexcept {
    m_items.reset();
    m_lent = false;
}

const DDTransaction* DDTransactionList::ItemByNumber(std::int32_t number) const noexcept {
    const auto& all = items();
    const auto found = std::find_if(
        all.begin(), all.end(), [number](const DDTransaction& t) { return t.Number() == number; });
    return found == all.end() ? nullptr : &*found;
}

DDTransaction* DDTransactionList::ItemByNumber(std::int32_t number) {
    if (!std::as_const(*this).ItemByNumber(number))
        return nullptr;
    auto& items = lend();
    return &*std::find_if(items.begin(), items.end(),
                          [number](const DDTransaction& t) { return t.Number() == number; });
}

} // namespace platform::hart
