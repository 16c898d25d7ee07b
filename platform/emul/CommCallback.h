#pragma once

#include "platform/com/IUnknown.h"

#include <memory>

namespace platform::emul {

class CommunicationData;

/// The requester's side of an emulated exchange: the emulator calls it once the record holds its
/// answer.
class CommCallback : public virtual platform::com::IUnknown {
public:
    virtual void Finisched(const std::shared_ptr<CommunicationData>& CommObject) = 0;
};

} // namespace platform::emul
