#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Transfers between the instance's data set and the device, run asynchronously: the end of
/// each is reported through IDtmEvents under the same invoke id.
class IDtmOnlineParameter : public virtual platform::com::IUnknown {
public:
    virtual bool CancelAction(const std::string& invokeId) = 0;
    virtual bool DownloadRequest(const std::string& invokeId, const std::string& parameterPath) = 0;
    virtual bool UploadRequest(const std::string& invokeId, const std::string& parameterPath) = 0;
};

} // namespace platform::fdt
