#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// The frame's audit trail: events recorded inside transactions the DTM opens and closes.
class IDtmAuditTrailEvents : public virtual platform::com::IUnknown {
public:
    /// Opens a transaction; false when the frame refuses it.
    virtual bool OnStartTransaction(const std::string& systemTag) = 0;
    /// Records one event given as an FDT audit-trail document.
    virtual void OnAuditTrailEvent(const std::string& systemTag,
                                   const std::string& xmlDocument) = 0;
    /// Closes the open transaction; false when the frame refuses it.
    virtual bool OnEndTransaction(const std::string& systemTag) = 0;
};

} // namespace platform::fdt
