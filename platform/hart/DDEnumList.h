#pragma once

#include "platform/hart/DDEnumItem.h"
#include "platform/hart/OneBasedList.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// The entries of an enumerated type in DD order; `Item` counts from 1.
class DDEnumList : public OneBasedList<DDEnumItem> {
public:
    using OneBasedList::Add;
    /// Appends an entry; answers its position.
    std::int32_t Add(std::int32_t value, std::string description, std::string help = {}) {
        return Add(DDEnumItem(value, std::move(description), std::move(help)));
    }
    /// The first entry with that value, nullptr when the enumeration has none (a borrow: valid
    /// while the list is unchanged).
    const DDEnumItem* ItemByValue(std::int32_t value) const noexcept;
    /// The largest value of the enumeration; 0 when it is empty.
    std::int32_t LargestValue() const noexcept;
};

} // namespace platform::hart
