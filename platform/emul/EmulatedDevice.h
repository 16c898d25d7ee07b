#pragma once

#include "platform/com/IUnknown.h"

namespace platform::emul {

class CommunicationData;

/// What answers the emulator's records: a device model that reads the record's command and
/// request and writes its answer into the record (ResponseData, or ResponseInfo with
/// ResponseType 1). An error it raises ends the exchange without an answer.
class EmulatedDevice : public virtual platform::com::IUnknown {
public:
    virtual void answer(CommunicationData& record) = 0;
};

} // namespace platform::emul
