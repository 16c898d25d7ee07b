#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// The frame shows a dialog on behalf of a DTM that may not open its own windows.
class IDtmDialog : public virtual platform::com::IUnknown {
public:
    /// Shows the FDT user-dialog document and answers the frame's reply document.
    virtual std::string UserDialog(const std::string& systemTag,
                                   const std::string& xmlDocument) = 0;
};

} // namespace platform::fdt
