#include "platform/registry/RegistryKey.h"

#include "platform/registry/CaseInsensitiveLess.h"

#include <algorithm>

namespace platform::registry {

RegistryKey::RegistryKey(KeyPath path, RegistryValues values, KeyList subKeys)
    : m_path(std::move(path)), m_values(std::move(values)), m_subKeys(std::move(subKeys)) {}

std::shared_ptr<const RegistryKey> RegistryKey::subKey(std::string_view name) const noexcept {
    const auto it =
        std::lower_bound(m_subKeys.begin(), m_subKeys.end(), name,
                         [](const std::shared_ptr<const RegistryKey>& k, std::string_view n) {
                             return CaseInsensitiveLess::compare(k->Name(), n) < 0;
                         });
    if (it == m_subKeys.end() || !CaseInsensitiveLess::equal((*it)->Name(), name))
        return nullptr;
    return *it;
}

} // namespace platform::registry
