#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Online checks: the data set against the device, and the device's status.
///
/// A DTM usually implements IDtmDiagnosis too, whose Compare answers a Boolean. C++ cannot hold
/// two virtual members of the same name and arguments that differ only in their result, so the
/// implementer overrides OnlineCompare and callers still call Compare on this interface.
class IDtmOnlineDiagnosis : public virtual platform::com::IUnknown {
public:
    /// The compare document of the data set against the device.
    std::string Compare() { return OnlineCompare(); }
    /// The device-status document.
    virtual std::string GetDeviceStatus() = 0;

protected:
    virtual std::string OnlineCompare() = 0;
};

} // namespace platform::fdt
