/*
 * Pairs a mask with its description and help as a plain value type, which DDStatusClassSet keeps
 * in a list for each bit. The mask is stored as given, without any check.
 */
#pragma once

#include <cstdint>
#include <string>

namespace platform::hart {

/// One more status entry that a status-class set adds to a bit of a bit enumeration.
class DDStatusClassItem {
public:
    DDStatusClassItem() = default;
    DDStatusClassItem(std::int32_t mask, std::string description, std::string help = {})
        : m_mask(mask), m_description(std::move(description)), m_help(std::move(help)) {}

    std::int32_t Mask() const noexcept { return m_mask; }
    void SetMask(std::int32_t mask) noexcept { m_mask = mask; }
    const std::string& Description() const noexcept { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    const std::string& Help() const noexcept { return m_help; }
    void SetHelp(std::string help) { m_help = std::move(help); }

    // Compares mask and both texts; DDStatusClassSet's own defaulted comparison relies on this for
    // its items.
    bool operator==(const DDStatusClassItem&) const = default;

private:
    std::int32_t m_mask = 0;
    std::string m_description;
    std::string m_help;
};

} // namespace platform::hart
