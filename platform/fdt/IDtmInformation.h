#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// The DTM's information document (device types it supports) for the frame's catalogue.
class IDtmInformation : public virtual platform::com::IUnknown {
public:
    virtual std::string GetInformation() = 0;
};

} // namespace platform::fdt
