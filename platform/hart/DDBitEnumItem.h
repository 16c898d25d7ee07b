#pragma once

#include "platform/hart/DDStatusClassSet.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::hart {

/// One bit (or bit group) of a bit-enumerated type: its mask, texts and status classes.
class DDBitEnumItem {
public:
    DDBitEnumItem() = default;
    DDBitEnumItem(std::int32_t bitMask, std::string description, std::string help = {})
        : m_bitMask(bitMask), m_description(std::move(description)), m_help(std::move(help)) {}

    std::int32_t BitMask() const noexcept { return m_bitMask; }
    void SetBitMask(std::int32_t mask) noexcept { m_bitMask = mask; }
    const std::string& Description() const noexcept { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    const std::string& Help() const noexcept { return m_help; }
    void SetHelp(std::string help) { m_help = std::move(help); }
    /// Status classes of this bit; none when the DD gives it none.
    const std::optional<DDStatusClassSet>& StatusClasses() const noexcept {
        return m_statusClasses;
    }
    std::optional<DDStatusClassSet>& StatusClasses() noexcept { return m_statusClasses; }
    void SetStatusClasses(std::optional<DDStatusClassSet> classes) {
        m_statusClasses = std::move(classes);
    }

    bool operator==(const DDBitEnumItem&) const = default;

private:
    std::int32_t m_bitMask = 0;
    std::string m_description;
    std::string m_help;
    std::optional<DDStatusClassSet> m_statusClasses;
};

} // namespace platform::hart
