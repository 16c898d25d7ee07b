#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Printable documentation of a function of the DTM.
class IDtmDocumentation : public virtual platform::com::IUnknown {
public:
    /// The documentation document for the function-call document.
    virtual std::string GetDocumentation(const std::string& functionCall) = 0;
};

} // namespace platform::fdt
