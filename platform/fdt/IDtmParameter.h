#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// The instance's parameters as FDT parameter documents.
class IDtmParameter : public virtual platform::com::IUnknown {
public:
    virtual std::string GetParameters(const std::string& parameterPath) = 0;
    virtual bool SetParameters(const std::string& parameterPath,
                               const std::string& xmlDocument) = 0;
};

} // namespace platform::fdt
