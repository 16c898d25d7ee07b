#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

inline constexpr std::string_view IID_IDtmSDK2 = "{06F72250-702B-49A1-9519-9AFF02AA3CEA}";

/// The second interface the device SDK manager uses on the business object.
class IDtmSDK2 : public virtual platform::com::IUnknown {
public:
    /// Closes the user interface of `lFunctionID` opened under `strInvokeId`; true when the
    /// frame closed it.
    virtual bool StopFunction(std::int32_t lFunctionID, const std::string& strInvokeId) = 0;
};

} // namespace lib
