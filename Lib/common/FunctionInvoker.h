#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>

namespace lib {

/// What the watcher of DD function requests asks of the DTM business object: start the function
/// `functionId` (-1 reconnect, -2 refresh, any other id the function's user interface) under
/// `invokeId`. Answers whether the function was started.
class FunctionInvoker : public virtual platform::com::IUnknown {
public:
    virtual bool InvokeFunction(std::int32_t functionId, const std::string& invokeId) = 0;
};

} // namespace lib
