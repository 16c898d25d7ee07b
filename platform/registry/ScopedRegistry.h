#pragma once

#include <memory>

namespace platform::registry {

class Registry;

/// Makes a registry the process-wide one for its lifetime and puts the previous one back after;
/// tests use it with Registry::loadFromText so that they never read the real registry folder.
class ScopedRegistry {
public:
    explicit ScopedRegistry(std::shared_ptr<const Registry> registry);
    ~ScopedRegistry();

    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    std::shared_ptr<const Registry> m_previous;
};

} // namespace platform::registry
