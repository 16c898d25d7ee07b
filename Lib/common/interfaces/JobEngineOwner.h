#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lib {

/// What the job engine needs of the DTM business object that owns it, besides the business
/// object's IFdtModelProvider: its lifecycle state, its open user interfaces, its online actions
/// and its termination step. Only the business object implements it; the engine finds it on the
/// model provider it is attached to.
class JobEngineOwner : public virtual platform::com::IUnknown {
public:
    /// The instance's DtmState number (6 releasing communication, 8 connecting, 10 communication
    /// set, 11 released, ...).
    virtual std::int32_t DtmState() = 0;
    /// Stores the number and does nothing else.
    virtual void SetDtmState(std::int32_t state) = 0;
    /// The invoke ids of the user interfaces open on the instance, in opening order; an id
    /// leaves the list when the frame has released that user interface.
    virtual std::vector<std::string> OpenFunctionIds() = 0;
    /// An upload (`kind` 0) or download (1) under `invokeId` begins: takes the frame's data-set
    /// lock; false when the frame refuses it, and the action must not run.
    virtual bool BeginOnlineAction(const std::string& invokeId, std::int32_t kind) = 0;
    /// The online action `invokeId` has ended with `success`: the data-set lock is given back
    /// once nothing else holds it, and a successful upload or download marks the data set as
    /// loaded from the device.
    virtual void EndOnlineAction(const std::string& invokeId, std::int32_t kind, bool success) = 0;
    /// Ends every component of the instance (both component sets and the engine's attachment
    /// among them); the release job calls it just before it tells the frame it is ready.
    virtual void PrepareTermination() = 0;
};

} // namespace lib
