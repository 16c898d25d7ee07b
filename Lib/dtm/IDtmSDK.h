#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

inline constexpr std::string_view IID_IDtmSDK = "{465FA2E7-0881-4393-8334-41801BA0270B}";

/// The DTM business object as the optional device SDK manager reaches the frame through it:
/// starting functions, the frame's bulk-data folders, progress, error messages and user
/// dialogs, each on behalf of the instance. None of the members looks at the DTM state.
class IDtmSDK : public virtual platform::com::IUnknown {
public:
    /// Starts the function `lFunctionID` in the frame; true when the frame opened it.
    virtual bool StartFunction(std::int32_t lFunctionID) = 0;
    virtual std::string GetInstanceRelatedPath() = 0;
    virtual std::string GetProjectRelatedPath() = 0;
    virtual void OnProgress(const std::string& bstrTitle, std::int16_t sValue, bool bEnabled) = 0;
    virtual void OnErrorMessage(const std::string& bstrMessage) = 0;
    /// The frame's answer document to the user-dialog document.
    virtual std::string UserDialog(const std::string& bstrXMLDoc) = 0;
};

} // namespace lib
