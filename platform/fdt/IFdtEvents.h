#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Notices from the frame to a DTM about its own or its children's data sets.
class IFdtEvents : public virtual platform::com::IUnknown {
public:
    virtual bool OnChildParameterChanged(const std::string& systemTag) = 0;
    /// `parameter` is an FDT parameter document with the changed values.
    virtual bool OnParameterChanged(const std::string& systemTag, const std::string& parameter) = 0;
    /// Another user of the frame took the data-set lock of the instance.
    virtual bool OnLockDataSet(const std::string& systemTag, const std::string& userName) = 0;
    /// Another user gave the data-set lock back.
    virtual bool OnUnlockDataSet(const std::string& systemTag, const std::string& userName) = 0;
};

} // namespace platform::fdt
