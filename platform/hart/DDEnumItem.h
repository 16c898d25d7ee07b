/*
 * Holds one number with its two texts as a plain value type. The constructor and setters take
 * strings by value and move them into the members, while the getters lend references into the
 * item, so a borrowed text changes with the next setter call.
 */
#pragma once

#include <cstdint>
#include <string>

namespace platform::hart {

/// One entry of an enumerated type: its value and multi-language description and help.
class DDEnumItem {
public:
    DDEnumItem() = default;
    DDEnumItem(std::int32_t value, std::string description, std::string help = {})
        : m_value(value), m_description(std::move(description)), m_help(std::move(help)) {}

    std::int32_t Value() const noexcept { return m_value; }
    void SetValue(std::int32_t value) noexcept { m_value = value; }
    const std::string& Description() const noexcept { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    const std::string& Help() const noexcept { return m_help; }
    void SetHelp(std::string help) { m_help = std::move(help); }

    // Compares the texts too: entries with the same number but different help are unequal.
    bool operator==(const DDEnumItem&) const = default;

private:
    std::int32_t m_value = 0;
    std::string m_description;
    std::string m_help;
};

} // namespace platform::hart
