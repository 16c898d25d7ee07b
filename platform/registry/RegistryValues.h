#pragma once

#include "platform/registry/KeyPath.h"
#include "platform/registry/RegistryValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

/// The values of one registry key, sorted by name without regard to case. Owned by its key.
class RegistryValues {
public:
    /// `values` must be sorted by CaseInsensitiveLess with unique names; `keyPath` names the key in
    /// error messages.
    RegistryValues(KeyPath keyPath, std::vector<RegistryValue> values);

    /// The value called `name` (case-insensitive; "" is the default value). A missing value raises
    /// ComError kInvalidProcedureCall naming the value and the key, the way a keyed collection
    /// reports a missing key; use find() to tell "missing" from "present" without an exception.
    const RegistryValue& Item(std::string_view name) const;

    /// The value called `name`, or nullptr when the key has none. The pointer lives as long as the
    /// key.
    const RegistryValue* find(std::string_view name) const noexcept;

    std::size_t Count() const noexcept { return m_values.size(); }
    std::vector<RegistryValue>::const_iterator begin() const noexcept { return m_values.begin(); }
    std::vector<RegistryValue>::const_iterator end() const noexcept { return m_values.end(); }

private:
    KeyPath m_keyPath;
    std::vector<RegistryValue> m_values;
};

} // namespace platform::registry
