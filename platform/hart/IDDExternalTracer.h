#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {

class IDDExternalTracerCallBack;
class IDDWorkerDB;

/// An external tracer (an optional outside tool) and the connection that stands for it.
/// Members in slot order. The break requests answer the tracer's decision (0 = go on).
class IDDExternalTracer : public virtual com::IUnknown {
public:
    virtual void AddStack(std::int32_t StackLevel, const std::string& Text) = 0;
    virtual void ReleaseStack(std::int32_t StackLevel, const std::string& Text) = 0;
    virtual void TraceStack(std::int32_t StackLevel, const std::string& Text) = 0;
    virtual std::int32_t TraceStackBreak(std::int32_t StackLevel,
                                         const std::shared_ptr<IDDWorkerDB>& WorkerDB) = 0;
    virtual void TraceText(std::int32_t TraceLevel, const std::string& Text) = 0;
    virtual void TraceObjectError(const std::string& Text) = 0;
    virtual void TraceEvaluationError(const std::string& Text) = 0;
    virtual void TraceResponseCodeError(const std::string& Text) = 0;
    virtual std::int32_t TraceBreak(const std::shared_ptr<IDDWorkerDB>& WorkerDB) = 0;
    virtual std::int32_t WatchBreak(const WorkerDBEntry& Object,
                                    const std::shared_ptr<IDDWorkerDB>& WorkerDB) = 0;
    virtual void SetCallBack(const std::shared_ptr<IDDExternalTracerCallBack>& CallBack) = 0;
    virtual void Terminate() = 0;
};

} // namespace platform::hart
