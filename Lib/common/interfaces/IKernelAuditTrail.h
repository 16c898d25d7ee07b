#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>

namespace platform::hart {
class DDVariable;
} // namespace platform::hart

namespace lib {

/// What the kernel, the command channel and the job engine need of the instance's audit-trail
/// manager: the mode, read anew at every use (0 off, 1 device-variable events, 2 instance-variable
/// events and the channel's transaction events), the download job's flags, the transactions it
/// opens and closes, and the event documents it builds. A part without one behaves as in mode 0.
class IKernelAuditTrail : public virtual platform::com::IUnknown {
public:
    virtual std::int32_t auditTrailMode() = 0;
    /// True while the download job writes the data set to the device: its writes are one
    /// change of the instance, not changes one by one.
    virtual bool DownloadRunning() const = 0;
    virtual void SetDownloadRunning(bool running) = 0;
    /// Whether the frame accepted the audit transaction of the running download, so that the
    /// download's own events go to it; set and read by the download job.
    virtual bool AUTEventsEnabled() const = 0;
    virtual void SetAUTEventsEnabled(bool enabled) = 0;
    virtual bool OnStartTransaction(const std::string& invokeId) = 0;
    virtual bool OnEndTransaction(const std::string& invokeId) = 0;
    virtual void OnAuditTrailEvent(const std::string& document) = 0;
    virtual std::string GetAuditTrailDeviceVariableEventDocument(
        const platform::hart::DDVariable& variable, const std::string& label,
        const platform::com::Variant& newValue, const platform::com::Variant& oldValue) = 0;
    virtual std::string GetAuditTrailInstanceVariableEventDocument(
        const platform::hart::DDVariable& variable, const std::string& label,
        const platform::com::Variant& newValue, const platform::com::Variant& oldValue) = 0;
    virtual std::string GetAuditTrailFunctionEventDocument(const std::string& text) = 0;
};

} // namespace lib
