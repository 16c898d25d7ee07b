#include "platform/registry/RegistryValues.h"

#include "platform/com/ComError.h"
#include "platform/registry/CaseInsensitiveLess.h"

#include <algorithm>

namespace platform::registry {

RegistryValues::RegistryValues(KeyPath keyPath, std::vector<RegistryValue> values)
    : m_keyPath(std::move(keyPath)), m_values(std::move(values)) {}

const RegistryValue& RegistryValues::Item(std::string_view name) const {
    if (const auto* value = find(name))
        return *value;
    const std::string shown = name.empty() ? "(default)" : "'" + std::string(name) + "'";
    throw platform::com::ComError(platform::com::kInvalidProcedureCall, "RegistryValues.Item",
                                  "no value " + shown + " in key " + m_keyPath.text());
}

const RegistryValue* RegistryValues::find(std::string_view name) const noexcept {
    const auto it = std::lower_bound(m_values.begin(), m_values.end(), name,
                                     [](const RegistryValue& v, std::string_view n) {
                                         return CaseInsensitiveLess::compare(v.Name(), n) < 0;
                                     });
    if (it == m_values.end() || !CaseInsensitiveLess::equal(it->Name(), name))
        return nullptr;
    return &*it;
}

} // namespace platform::registry
