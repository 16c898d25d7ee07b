#pragma once

#include "platform/hart/DDTransaction.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::hart {

/// The transactions of a command. Two ways in: `ItemByNumber` by transaction number (how the
/// kernel addresses them) and `Item` by 1-based position (how lists and documents walk them;
/// position 1 is the first transaction). `Add` stores a transaction back under its number: a
/// transaction with the same number is replaced in place, keeping the order. A position outside
/// 1..Count raises run-time error 9 (subscript out of range).
///
/// Copies share the transactions until one of them changes: a command is copied at nearly every
/// kernel call, its transactions, with every item of every frame, hardly ever change. A list
/// that has handed out a way to change a transaction (any access that is not const) is copied
/// whole from then on, since what was handed out may still change it.
class DDTransactionList {
public:
    using value_type = DDTransaction;
    using iterator = std::vector<DDTransaction>::iterator;
    using const_iterator = std::vector<DDTransaction>::const_iterator;

    DDTransactionList() = default;
    DDTransactionList(const DDTransactionList& other);
    DDTransactionList(DDTransactionList&& other) noexcept;
    DDTransactionList& operator=(const DDTransactionList& other);
    DDTransactionList& operator=(DDTransactionList&& other) noexcept;
    ~DDTransactionList() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(items().size()); }
    bool IsEmpty() const noexcept { return items().empty(); }

    /// Adds `transaction`, or replaces the one with its number; answers its position.
    std::int32_t Add(DDTransaction transaction);
    /// The transaction at `position` (1-based).
    const DDTransaction& Item(std::int32_t position) const;
    DDTransaction& Item(std::int32_t position);
    /// Removes the transaction at `position` (1-based); those behind it move up by one.
    void Remove(std::int32_t position);
    void Clear() noexcept;

    /// The transaction with that number; nullptr when there is none (a borrow).
    const DDTransaction* ItemByNumber(std::int32_t number) const noexcept;
    DDTransaction* ItemByNumber(std::int32_t number);
    /// The first transaction by position; nullptr when the list is empty.
    const DDTransaction* First() const noexcept { return IsEmpty() ? nullptr : &items().front(); }

    const_iterator begin() const noexcept { return items().begin(); }
    const_iterator end() const noexcept { return items().end(); }
    iterator begin() { return lend().begin(); }
    iterator end() { return lend().end(); }

    bool operator==(const DDTransactionList& other) const {
        return m_items == other.m_items || items() == other.items();
    }

private:
    using Items = std::vector<DDTransaction>;

    const Items& items() const noexcept { return m_items ? *m_items : emptyItems(); }
    static const Items& emptyItems() noexcept;
    /// The items for a change the list makes itself: its own, no longer shared.
    Items& own();
    /// The items for a change made through what the list hands out: own(), marked as lent.
    Items& lend();
    /// The items a copy of this list starts with.
    std::shared_ptr<Items> forCopy() const;

    /// nullptr while the list is empty; shared with copies while none of them has lent it.
    std::shared_ptr<Items> m_items;
    /// A way to change the items may be held outside the list: copies take their own.
    bool m_lent = false;
};

} // namespace platform::hart
