#pragma once

#include "platform/com/ClassRegistry.h"

#include <string>
#include <utility>

namespace testsupport {

/// Puts a factory in place of a ProgID's class for the lifetime of the object and then restores
/// what was registered before (or removes the ProgID when nothing was), so that a test can make
/// a component create its double by the ProgID it always uses.
class ScopedClassRegistration {
public:
    ScopedClassRegistration(std::string progId, platform::com::ObjectFactory factory)
        : m_progId(std::move(progId)),
          m_previous(platform::com::ClassRegistry::instance().registerClass(m_progId,
                                                                            std::move(factory))) {}
    ~ScopedClassRegistration() {
        auto& registry = platform::com::ClassRegistry::instance();
        if (m_previous)
            registry.registerClass(m_progId, std::move(m_previous));
        else
            registry.unregisterClass(m_progId);
    }
    ScopedClassRegistration(const ScopedClassRegistration&) = delete;
    ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;

private:
    std::string m_progId;
    platform::com::ObjectFactory m_previous;
};

/// Takes a ProgID's class out of the process for the lifetime of the object and then restores
/// what was registered, so that creating it goes to the registry again, as before its library
/// was loaded (a library, once loaded, stays).
class ScopedClassRemoval {
public:
    explicit ScopedClassRemoval(std::string progId) : m_progId(std::move(progId)) {
        auto& registry = platform::com::ClassRegistry::instance();
        if (registry.isRegistered(m_progId)) {
            m_previous = registry.registerClass(m_progId, nullptr);
            registry.unregisterClass(m_progId);
        }
    }
    ~ScopedClassRemoval() {
        if (m_previous)
            platform::com::ClassRegistry::instance().registerClass(m_progId, std::move(m_previous));
    }
    ScopedClassRemoval(const ScopedClassRemoval&) = delete;
    ScopedClassRemoval& operator=(const ScopedClassRemoval&) = delete;

private:
    std::string m_progId;
    platform::com::ObjectFactory m_previous;
};

} // namespace testsupport
