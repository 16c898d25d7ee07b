#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// The levels of IDDDebugTracer::TraceText; above the FDT calls come the levels of detail.
enum TraceLevels : std::int32_t {
    kTraceCommunicationWarning = -100,
    kTraceXmlValidation = -2,
    kTraceError = -1,
    kTraceFdtCall = 0,
};

/// A trace object: one entry of the GUI bridge's call stack and leveled trace lines, passed on
/// to the external tracer. Members in slot order; each method answers 0.
class IDDDebugTracer : public virtual com::IUnknown {
public:
    /// The detail level callers use to decide how much to describe.
    virtual std::int32_t TraceInfoLevel() = 0;
    virtual void SetTraceInfoLevel(std::int32_t Level) = 0;
    /// Opens this object's call-stack entry (once).
    virtual std::int32_t AddStack(const std::string& Text) = 0;
    /// Appends a line to the entry; the empty text asks the tracer for a stack break.
    virtual std::int32_t TraceStack(const std::string& Text) = 0;
    /// Closes the entry and every entry above it.
    virtual std::int32_t ReleaseStack(const std::string& Text) = 0;
    /// A trace line at `Level` (-100 communication warnings, -2 XML validation, -1 errors,
    /// 0 FDT calls, 1 and 2 detail).
    virtual std::int32_t TraceText(std::int32_t Level, const std::string& Text) = 0;
};

} // namespace platform::hart
