#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <string>

namespace platform::hart {

/// Printing of a function's view. Answers True when this control printed; `PrintResult` then
/// holds the result (the path of the rendered file).
class IDDPrint : public virtual com::IUnknown {
public:
    virtual bool DoPrint(const std::string& FunctionID, const std::string& PrintType,
                         com::Variant& PrintResult) = 0;
};

} // namespace platform::hart
