#pragma once

#include <cstdint>
#include <string>

namespace platform::hart {

/// One response code a command or transaction defines: its value, texts and type
/// (0 success, 1 and 2 information or warning, 3 and more an error).
class DDResponseCode {
public:
    DDResponseCode() = default;
    DDResponseCode(std::int16_t value, std::int32_t type, std::string description,
                   std::string help = {})
        : m_value(value), m_type(type), m_description(std::move(description)),
          m_help(std::move(help)) {}

    std::int16_t Value() const noexcept { return m_value; }
    void SetValue(std::int16_t value) noexcept { m_value = value; }
    std::int32_t Type() const noexcept { return m_type; }
    void SetType(std::int32_t type) noexcept { m_type = type; }
    const std::string& Description() const noexcept { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    const std::string& Help() const noexcept { return m_help; }
    void SetHelp(std::string help) { m_help = std::move(help); }

    bool operator==(const DDResponseCode&) const = default;

private:
    std::int16_t m_value = 0;
    std::int32_t m_type = 0;
    std::string m_description;
    std::string m_help;
};

} // namespace platform::hart
