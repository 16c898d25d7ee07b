#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <memory>

namespace platform::fdt {
class IFdtCommunicationEvents;
}

namespace lib {

/// The internal members of the DTM business object that the command channel and its scheduler
/// use; only the business object implements it, next to IFdtModelProvider.
class BusinessObjectLink : public virtual platform::com::IUnknown {
public:
    /// The instance's state number (7 connected, 8 connecting, 10 communication set).
    virtual std::int32_t DtmState() = 0;
    /// Stores the number and does nothing else.
    virtual void SetDtmState(std::int32_t state) = 0;
    /// The object to which the business object passes the frame's communication events; nullptr
    /// stops passing them.
    virtual void
    SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) = 0;
    /// The frame aborted the communication: every online job ends as aborted.
    virtual void AbortOnlineJobs() = 0;
    /// A connect failed: the online jobs waiting for it are cancelled.
    virtual void CancelOnlineJobs() = 0;
    /// Something a waiting job step looks at has changed without a change of the instance's
    /// state (a connect or disconnect ended, an exchange left the channel): the step runs at
    /// once instead of at its timer's next tick. An owner without a job engine does nothing.
    virtual void WakeJobEngine() {}
};

} // namespace lib
