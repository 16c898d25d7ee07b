#pragma once

#include "platform/com/Variant.h"

#include <string>

namespace platform::registry {

/// One named value of a registry key. A DWORD reads as a 32-bit signed number (VT_I4; values
/// above 0x7FFFFFFF wrap to negative numbers, as the automation runtime shows them), a string as
/// text. The key's default value ("@" in a .reg file) has the empty name.
class RegistryValue {
public:
    RegistryValue(std::string name, platform::com::Variant value)
        : m_name(std::move(name)), m_value(std::move(value)) {}

    const std::string& Name() const noexcept { return m_name; }
    const platform::com::Variant& Value() const noexcept { return m_value; }

private:
    std::string m_name;
    platform::com::Variant m_value;
};

} // namespace platform::registry
