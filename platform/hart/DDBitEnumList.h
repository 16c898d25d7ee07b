#pragma once

#include "platform/hart/DDBitEnumItem.h"
#include "platform/hart/OneBasedList.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// The bits of a bit-enumerated type in DD order; `Item` counts from 1.
class DDBitEnumList : public OneBasedList<DDBitEnumItem> {
public:
    using OneBasedList::Add;
    /// Appends a bit; answers its position.
    std::int32_t Add(std::int32_t bitMask, std::string description, std::string help = {}) {
        return Add(DDBitEnumItem(bitMask, std::move(description), std::move(help)));
    }
};

} // namespace platform::hart
