#pragma once

#include "platform/registry/ScopedRegistry.h"

#include <string>

namespace frame {

/// Configuration values of the DTM (values of its registry key) that a command of the tool sets
/// for its own run: the registry the process reads with `values` (.reg value lines, each ending
/// in "\r\n") laid over the DTM's key, for as long as the object lives. Make it before the DTM
/// instances that are to read them.
class DtmSettings {
public:
    explicit DtmSettings(const std::string& values);

private:
    platform::registry::ScopedRegistry m_registry;
};

} // namespace frame
