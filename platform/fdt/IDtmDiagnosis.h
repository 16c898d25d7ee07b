#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Offline checks: verification of the data set and its comparison with another instance.
class IDtmDiagnosis : public virtual platform::com::IUnknown {
public:
    virtual bool Verify() = 0;
    /// Prepares a comparison with the instance the frame knows under `systemTag`.
    virtual bool InitCompare(const std::string& systemTag) = 0;
    virtual bool Compare() = 0;
    virtual bool ReleaseCompare() = 0;
};

} // namespace platform::fdt
