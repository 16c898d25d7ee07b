#pragma once

#include "platform/hart/IDDExternalTracer.h"
#include "tests/support/ScopedClassRegistration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// An external tracer that keeps every call as plain values; its break requests answer
/// `breakAnswer`.
class RecordingExternalTracer : public platform::hart::IDDExternalTracer {
public:
    struct Call {
        std::string member;
        std::int32_t level = 0; ///< stack or trace level; 0 for members without one
        std::string text;
        bool operator==(const Call&) const = default;
    };

    std::vector<Call> calls;
    /// Worker databases handed to the break requests, in call order (nullptr when none was).
    std::vector<std::shared_ptr<platform::hart::IDDWorkerDB>> breakDatabases;
    std::shared_ptr<platform::hart::IDDExternalTracerCallBack> callBack;
    std::int32_t breakAnswer = 0;
    bool terminated = false;

    /// The calls of one member, in order.
    std::vector<Call> callsOf(const std::string& member) const;

    void AddStack(std::int32_t stackLevel, const std::string& text) override;
    void ReleaseStack(std::int32_t stackLevel, const std::string& text) override;
    void TraceStack(std::int32_t stackLevel, const std::string& text) override;
    std::int32_t TraceStackBreak(std::int32_t stackLevel,
                                 const std::shared_ptr<platform::hart::IDDWorkerDB>& db) override;
    void TraceText(std::int32_t traceLevel, const std::string& text) override;
    void TraceObjectError(const std::string& text) override;
    void TraceEvaluationError(const std::string& text) override;
    void TraceResponseCodeError(const std::string& text) override;
    std::int32_t TraceBreak(const std::shared_ptr<platform::hart::IDDWorkerDB>& db) override;
    std::int32_t WatchBreak(const platform::hart::WorkerDBEntry& object,
                            const std::shared_ptr<platform::hart::IDDWorkerDB>& db) override;
    void SetCallBack(
        const std::shared_ptr<platform::hart::IDDExternalTracerCallBack>& callBack) override;
    void Terminate() override;
};

/// Registers `progId` for its lifetime as a class whose every creation is a new recording tracer,
/// kept in `tracers` in creation order: the registry's tracer class of a test, so that the traces
/// of every GUI bridge can be read back.
class RecordingTracerClass {
public:
    explicit RecordingTracerClass(std::string progId)
        : m_registration(std::move(progId), [this] {
              auto tracer = std::make_shared<RecordingExternalTracer>();
              tracers.push_back(tracer);
              return platform::com::ObjectPtr(tracer);
          }) {}

    std::vector<std::shared_ptr<RecordingExternalTracer>> tracers;

private:
    ScopedClassRegistration m_registration;
};

} // namespace testsupport
