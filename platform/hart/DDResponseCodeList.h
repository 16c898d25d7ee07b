#pragma once

#include "platform/hart/DDResponseCode.h"
#include "platform/hart/SharedList.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform::hart {

/// The response codes of a command or transaction; looked up by code. Copies share the codes
/// until one of them changes (SharedList).
class DDResponseCodeList : public SharedList<DDResponseCode> {
public:
    using SharedList::Add;
    /// Adds a code; a code already in the list takes the new type and texts.
    void Add(std::int16_t code, std::int32_t type, std::string description, std::string help = {}) {
        DDResponseCode entry(code, type, std::move(description), std::move(help));
        auto& all = own();
        const auto found = std::find_if(
            all.begin(), all.end(), [code](const DDResponseCode& e) { return e.Value() == code; });
        if (found != all.end())
            *found = std::move(entry);
        else
            all.push_back(std::move(entry));
    }
    /// The entry for response code `code`; nullptr when the DD defines none (a borrow).
    const DDResponseCode* ItemByCode(std::int32_t code) const noexcept {
        const auto& all = items();
        const auto found = std::find_if(
            all.begin(), all.end(), [code](const DDResponseCode& e) { return e.Value() == code; });
        return found == all.end() ? nullptr : &*found;
    }
};

} // namespace platform::hart
