#pragma once

#include "platform/com/IUnknown.h"

#include <string>
#include <string_view>

namespace platform::fdt {

/// The invoke id of a DownloadRequest that writes only the values the data set marks to be
/// written, not the whole data set: the one id under which the DTM's own Write button and a
/// frame's write ask for it. Being fixed, a second such request while one waits adds nothing.
inline constexpr std::string_view kWriteChangesInvokeId = "WriteChanges";

/// Transfers between the instance's data set and the device, run asynchronously: the end of
/// each is reported through IDtmEvents under the same invoke id.
class IDtmOnlineParameter : public virtual platform::com::IUnknown {
public:
    virtual bool CancelAction(const std::string& invokeId) = 0;
    virtual bool DownloadRequest(const std::string& invokeId, const std::string& parameterPath) = 0;
    virtual bool UploadRequest(const std::string& invokeId, const std::string& parameterPath) = 0;
};

} // namespace platform::fdt
