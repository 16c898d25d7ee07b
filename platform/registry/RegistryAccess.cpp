#include "platform/registry/RegistryAccess.h"

#include "platform/registry/Registry.h"

namespace platform::registry {

RegistryAccess::RegistryAccess() : m_registry(Registry::current()) {}

RegistryAccess::RegistryAccess(std::shared_ptr<const Registry> registry)
    : m_registry(std::move(registry)) {}

std::shared_ptr<const RegistryKey> RegistryAccess::KeyFromPath(std::string_view path) const {
    return m_registry ? m_registry->keyFromPath(path) : nullptr;
}

} // namespace platform::registry
