#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDList.h"

#include <cstdint>

namespace platform::hart {

/// What the external tracer asks of the connection: its filters, the information level, the
/// list of objects to watch, and the end of the connection. Members in slot order.
class IDDExternalTracerCallBack : public virtual com::IUnknown {
public:
    virtual std::int32_t TraceLevelFilter() = 0;
    virtual void SetTraceLevelFilter(std::int32_t Level) = 0;
    virtual std::int32_t StackLevelFilter() = 0;
    virtual void SetStackLevelFilter(std::int32_t Level) = 0;
    virtual std::int32_t TraceInfoLevel() = 0;
    virtual void SetTraceInfoLevel(std::int32_t Level) = 0;
    /// The connection's own list, which the tracer may read and fill.
    virtual DDList& ObjectsToBeWatched() = 0;
    virtual void Terminate() = 0;
};

} // namespace platform::hart
