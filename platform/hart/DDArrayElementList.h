#pragma once

#include "platform/hart/DDArrayElement.h"
#include "platform/hart/OneBasedList.h"

#include <algorithm>
#include <cstdint>

namespace platform::hart {

/// The elements of a DD array in DD order; `Item` counts from 1 (positions, not indexes).
class DDArrayElementList : public OneBasedList<DDArrayElement> {
public:
    /// The element with DD index `index`, nullptr when the array has none (a borrow).
    const DDArrayElement* ItemByIndex(std::int32_t index) const noexcept {
        const auto found = std::find_if(begin(), end(), [index](const DDArrayElement& element) {
            return element.Index() == index;
        });
        return found == end() ? nullptr : &*found;
    }
};

} // namespace platform::hart
