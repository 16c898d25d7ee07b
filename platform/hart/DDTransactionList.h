#pragma once

#include "platform/hart/DDTransaction.h"
#include "platform/hart/SharedList.h"

#include <cstdint>

namespace platform::hart {

/// The transactions of a command. Two ways in: `ItemByNumber` by transaction number (how the
/// kernel addresses them) and `Item` by 1-based position (how lists and documents walk them;
/// position 1 is the first transaction). `Add` stores a transaction back under its number: a
/// transaction with the same number is replaced in place, keeping the order. Copies share the
/// transactions until one of them changes (SharedList).
class DDTransactionList : public SharedList<DDTransaction> {
public:
    /// Adds `transaction`, or replaces the one with its number; answers its position.
    std::int32_t Add(DDTransaction transaction);
    /// The transaction with that number; nullptr when there is none (a borrow).
    const DDTransaction* ItemByNumber(std::int32_t number) const noexcept;
    DDTransaction* ItemByNumber(std::int32_t number);
    /// The first transaction by position; nullptr when the list is empty.
    const DDTransaction* First() const noexcept { return IsEmpty() ? nullptr : &items().front(); }
};

} // namespace platform::hart
