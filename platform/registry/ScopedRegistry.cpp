#include "platform/registry/ScopedRegistry.h"

#include "platform/registry/Registry.h"

namespace platform::registry {

ScopedRegistry::ScopedRegistry(std::shared_ptr<const Registry> registry)
    : m_previous(Registry::exchangeCurrent(std::move(registry))) {}

ScopedRegistry::~ScopedRegistry() {
    Registry::exchangeCurrent(std::move(m_previous));
}

} // namespace platform::registry
