#pragma once

#include "platform/hart/DDResponseCode.h"
#include "platform/hart/OneBasedList.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform::hart {

/// The response codes of a command or transaction; looked up by code.
class DDResponseCodeList : public OneBasedList<DDResponseCode> {
public:
    using OneBasedList::Add;
    /// Adds a code; a code already in the list takes the new type and texts.
    void Add(std::int16_t code, std::int32_t type, std::string description, std::string help = {}) {
        DDResponseCode entry(code, type, std::move(description), std::move(help));
        if (auto* existing = findCode(code))
            *existing = std::move(entry);
        else
            Add(std::move(entry));
    }
    /// The entry for response code `code`; nullptr when the DD defines none (a borrow).
    const DDResponseCode* ItemByCode(std::int32_t code) const noexcept {
        return const_cast<DDResponseCodeList*>(this)->findCode(code);
    }

private:
    DDResponseCode* findCode(std::int32_t code) noexcept {
        const auto found = std::find_if(
            begin(), end(), [code](const DDResponseCode& entry) { return entry.Value() == code; });
        return found == end() ? nullptr : &*found;
    }
};

} // namespace platform::hart
