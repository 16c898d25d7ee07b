#pragma once

#include "Lib/database/CDDComponents.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/GeneratedDD.h"
#include "tests/support/ScopedClassRegistration.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

/// An offline component set of the library's own parts over a generated DD of `variables`
/// variables (and a command for every seventh), its DD library registered under `ddClass` as the
/// system finds one, on a dispatcher of its own over virtual time. For measurements on DDs
/// larger than the sample.
class GeneratedDDSet {
public:
    GeneratedDDSet(std::int32_t variables, const std::string& ddClass);
    ~GeneratedDDSet();
    GeneratedDDSet(const GeneratedDDSet&) = delete;
    GeneratedDDSet& operator=(const GeneratedDDSet&) = delete;

private:
    platform::async::VirtualClock m_clock;
    platform::async::Dispatcher m_dispatcher{m_clock};
    platform::async::ScopedDispatcher m_installation{m_dispatcher};
    platform::registry::ScopedRegistry m_registry;
    std::shared_ptr<GeneratedDDModel> m_model;
    ScopedClassRegistration m_modelClass;
    ScopedClassRegistration m_informationClass;

public:
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
};

} // namespace testsupport
