#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// The frame opens and closes the user interfaces (controls) of a DTM's functions.
class IFdtActiveX : public virtual platform::com::IUnknown {
public:
    /// Opens the user interface for an FDT function-call document; true when the frame did.
    virtual bool OpenActiveXControlRequest(const std::string& systemTag,
                                           const std::string& functionCall) = 0;
    /// Closes the user interface opened under `invokeId`; true when the frame did.
    virtual bool CloseActiveXControlRequest(const std::string& invokeId) = 0;
};

} // namespace platform::fdt
