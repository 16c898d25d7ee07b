#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Which control the frame must create to show a function's user interface.
class IDtmActiveXInformation : public virtual platform::com::IUnknown {
public:
    /// Class id ("{...}") of the control for the function-call document; empty when none.
    virtual std::string GetActiveXGuid(const std::string& functionCall) = 0;
    /// ProgID of the control for the function-call document; empty when none.
    virtual std::string GetActiveXProgId(const std::string& functionCall) = 0;
};

} // namespace platform::fdt
