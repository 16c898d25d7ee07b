#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>

namespace platform::fdt {

/// Notices from a DTM to its frame, offered by the frame's container.
///
/// Notices about the instance as a whole carry its system tag first. The notices that end a
/// request the frame started (upload, download, invoked function, closed user interface) carry
/// only the frame's invoke id, which already names the instance. Member order is that of the
/// frame's interface: the closing notice OnApplicationClosed is the sixth member, right after
/// OnDownloadFinished.
/// A frame that fails a notice raises ComError; callers decide whether that matters.
class IDtmEvents : public virtual platform::com::IUnknown {
public:
    virtual void OnErrorMessage(const std::string& systemTag, const std::string& errorMessage) = 0;
    /// Progress of a long action: `percent` 0-100, `show` false hides the indicator.
    virtual void OnProgress(const std::string& systemTag, const std::string& title,
                            std::int16_t percent, bool show) = 0;
    /// The DTM's function list (its availability flags) changed.
    virtual void OnFunctionChanged(const std::string& systemTag) = 0;
    virtual void OnUploadFinished(const std::string& invokeId, bool success) = 0;
    virtual void OnDownloadFinished(const std::string& invokeId, bool success) = 0;
    /// One user interface of the DTM, opened under `invokeId`, has been closed.
    virtual void OnApplicationClosed(const std::string& invokeId) = 0;
    virtual void OnOnlineStateChanged(const std::string& systemTag, bool onlineState) = 0;
    /// The instance's parameters changed; `parameterDocument` is an FDT parameter document.
    virtual void OnParameterChanged(const std::string& systemTag,
                                    const std::string& parameterDocument) = 0;
    /// The instance has finished what IDtm::PrepareToRelease started.
    virtual void OnPreparedToRelease(const std::string& systemTag) = 0;
    /// The instance has finished what IDtm::PrepareToReleaseCommunication started.
    virtual void OnPreparedToReleaseCommunication(const std::string& systemTag) = 0;
    /// A documentation the frame asked for under `invokeId` is ready to be printed.
    virtual void OnPrint(const std::string& systemTag, const std::string& invokeId) = 0;
    virtual void OnInvokedFunctionFinished(const std::string& invokeId, bool success) = 0;
};

} // namespace platform::fdt
