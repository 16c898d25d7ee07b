#pragma once

#include "platform/registry/RegistryKey.h"

#include <memory>
#include <string_view>

namespace platform::registry {

class Registry;

/// The entry point callers create for a lookup: it opens keys of the process-wide registry by
/// path. Cheap to create; it holds the registry that was current when it was made, so a lookup
/// sees one consistent registry even while a test replaces it.
class RegistryAccess {
public:
    RegistryAccess();
    /// Looks up in `registry` instead of the process-wide one.
    explicit RegistryAccess(std::shared_ptr<const Registry> registry);

    /// The key at `path` ("\HKEY_LOCAL_MACHINE\SOFTWARE\..."), or nullptr when there is none;
    /// see Registry::keyFromPath.
    std::shared_ptr<const RegistryKey> KeyFromPath(std::string_view path) const;

private:
    std::shared_ptr<const Registry> m_registry;
};

} // namespace platform::registry
