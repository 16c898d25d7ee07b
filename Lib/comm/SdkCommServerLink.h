#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace lib {

class clsFdtCommJob;

/// A device-SDK client's communication server as the transaction scheduler reaches it: it takes
/// the result of each of its jobs and is told when the scheduler lets it go.
class SdkCommServerLink : public virtual platform::com::IUnknown {
public:
    /// Hands the job's result (a response document, or the outcome of an exclusive request)
    /// to the SDK job in the job's UserData.
    virtual void DeliverJobResult(clsFdtCommJob& job) = 0;
    /// Drops the link to the scheduler and tells the SDK client.
    virtual void ReleaseParent() = 0;
    /// The scheduler took back the exclusive access it had granted (its time limit passed).
    virtual void ExclusiveEnded() = 0;
};

} // namespace lib
