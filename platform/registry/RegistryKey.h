#pragma once

#include "platform/registry/KeyPath.h"
#include "platform/registry/RegistryValues.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

/// One key of the read-only registry: its name, its values and its sub-keys. Keys never change
/// once loaded; a held key stays valid (with its whole sub-tree) after the process-wide registry
/// has been replaced.
class RegistryKey {
public:
    using KeyList = std::vector<std::shared_ptr<const RegistryKey>>;

    /// `subKeys` must be sorted by CaseInsensitiveLess on their names, with unique names; `values`
    /// should name the same place as `path`.
    RegistryKey(KeyPath path, RegistryValues values, KeyList subKeys);

    /// The key's own name, spelt as the first file that mentioned it spelt it.
    const std::string& Name() const noexcept { return m_path.name(); }
    /// The full path, "\HKEY_LOCAL_MACHINE\SOFTWARE\...", for messages.
    std::string Path() const { return m_path.text(); }
    const RegistryValues& Values() const noexcept { return m_values; }

    /// The direct sub-keys, sorted by name without regard to case ("alpha", "Beta",
    /// "gamma"). Callers that take "the first matching sub-key" rely on this order being stable.
    const KeyList& SubKeys() const noexcept { return m_subKeys; }

    /// The direct sub-key called `name` (case-insensitive), or nullptr.
    std::shared_ptr<const RegistryKey> subKey(std::string_view name) const noexcept;

private:
    KeyPath m_path;
    RegistryValues m_values;
    KeyList m_subKeys;
};

} // namespace platform::registry
