#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// One process channel of a DTM, described by an FDT channel document.
class IFdtChannel : public virtual platform::com::IUnknown {
public:
    /// Path of the channel in the frame's topology.
    virtual std::string GetChannelPath() = 0;
    virtual std::string GetChannelParameters(const std::string& parameterPath,
                                             const std::string& protocolId) = 0;
    virtual bool SetChannelParameters(const std::string& parameterPath,
                                      const std::string& protocolId,
                                      const std::string& xmlDocument) = 0;
};

} // namespace platform::fdt
