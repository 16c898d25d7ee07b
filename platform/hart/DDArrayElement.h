#pragma once

#include "platform/hart/DDObjectRef.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// One element of a DD array (or of the array an index type indexes): its index, the object it
/// stands for and its description.
class DDArrayElement {
public:
    DDArrayElement() = default;
    DDArrayElement(std::int16_t index, DDObjectRef reference, std::string description = {})
        : m_index(index), m_reference(std::move(reference)), m_description(std::move(description)) {
    }

    std::int16_t Index() const noexcept { return m_index; }
    void SetIndex(std::int16_t index) noexcept { m_index = index; }
    const DDObjectRef& Reference() const noexcept { return m_reference; }
    void SetReference(DDObjectRef reference) { m_reference = std::move(reference); }
    const std::string& Description() const noexcept { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }

    bool operator==(const DDArrayElement&) const = default;

private:
    std::int16_t m_index = 0;
    DDObjectRef m_reference;
    std::string m_description;
};

} // namespace platform::hart
