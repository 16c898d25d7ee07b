/*
 * Forwards trace calls to an external tracer object that is created once from a registry ProgID,
 * and shields callers from what it raises. create() builds the connection and connect() fills
 * m_tracer; from then on each forwarding method goes through tell(), which holds the tracer for
 * the length of one call and turns a failure into the answer 0. Stack and text calls first pass a
 * level filter that the tracer may change through its callback. PrepareTermination() empties
 * m_tracer, after which the same methods do nothing.
 */
#include "Lib/common/CExtTraceConn.h"

#include "Lib/common/PlatformNames.h"
#include "Lib/common/RegUtil.h"
#include "platform/com/ClassRegistry.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace lib {

using platform::hart::IDDWorkerDB;
using platform::hart::WorkerDBEntry;

namespace {

// The registry value decides which class the process creates, so only a plain ProgID
// ("Library.Class") is taken: nothing that could read as a path or a file name.
bool isPlainProgId(std::string_view progId) noexcept {
    // The empty check is needed because all_of is true for an empty range. "Tool.Tracer2" passes,
    // while a backslash, colon, space or non-ASCII byte makes the whole text fail.
    return !progId.empty() && std::all_of(progId.begin(), progId.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.';
    });
}

} // namespace

// Connecting is a separate step after make_shared because connect() uses shared_from_this(), which
// throws std::bad_weak_ptr until a shared_ptr owns the object.
std::shared_ptr<CExtTraceConn> CExtTraceConn::create() {
    auto connection = std::make_shared<CExtTraceConn>(Passkey{});
    connection->connect();
    return connection;
}

void CExtTraceConn::connect() {
    std::string progId;
    // A failed read leaves progId empty, and the check below then refuses it, so failure and a
    // missing value end the same way.
    ignoreErrors([&] {
        progId =
            RegUtil::readKeyValue(kTracerKey, kClassNameValue, Variant(std::string())).toString();
    });
    if (!isPlainProgId(progId))
        return;
    std::shared_ptr<IDDExternalTracer> tracer;
    if (!ignoreErrors([&] { tracer = platform::com::CreateObjectAs<IDDExternalTracer>(progId); }) ||
        !tracer)
        return;
    // Stored before SetCallBack, so a tracer that calls back during it already finds the
    // connection connected.
    m_tracer = tracer;
    // The tracer stays connected even when it refuses its callback.
    ignoreErrors([&] {
        tracer->SetCallBack(
            std::static_pointer_cast<IDDExternalTracerCallBack>(shared_from_this()));
    });
}

// A tracer that keeps its callback pointer keeps this object alive, so a tracer is still held here
// only if it did not keep that pointer.
CExtTraceConn::~CExtTraceConn() {
    PrepareTermination();
}

void CExtTraceConn::PrepareTermination() noexcept {
    if (!m_tracer)
        return;
    // The field is cleared first, so a Terminate that the tracer calls back meanwhile finds no
    // tracer and does nothing.
    const auto tracer = std::exchange(m_tracer, nullptr);
    ignoreErrors([&] { tracer->Terminate(); });
}

void CExtTraceConn::Terminate() {
    PrepareTermination();
}

// The answer 0 can therefore mean no tracer, a tracer that raised, a call without a result, or a
// tracer that really answered 0.
template <class Call> std::int32_t CExtTraceConn::tell(Call&& call) noexcept {
    // A local reference keeps the tracer alive while it is told something, even when it ends
    // the connection from inside the call.
    const auto tracer = m_tracer;
    if (!tracer)
        return 0;
    std::int32_t answer = 0;
    ignoreErrors([&] {
        // Void calls need their own branch, as their result cannot be assigned; answer then stays
        // 0.
        if constexpr (std::is_void_v<decltype(call(*tracer))>)
            call(*tracer);
        else
            answer = call(*tracer);
    });
    return answer;
}

void CExtTraceConn::TraceEvaluationError(const std::shared_ptr<IDDWorkerDB>& WorkerDB,
                                         const std::string& Text) {
    // The two steps are told separately: if the first raises, the break is still requested, and if
    // the first ends the connection, the second finds no tracer. The break's answer is dropped.
    if (!m_tracer)
        return;
    tell([&](IDDExternalTracer& tracer) { tracer.TraceEvaluationError(Text); });
    tell([&](IDDExternalTracer& tracer) { return tracer.TraceBreak(WorkerDB); });
}

void CExtTraceConn::TraceObjectError(const std::shared_ptr<IDDWorkerDB>& WorkerDB,
                                     const std::string& Text) {
    if (!m_tracer)
        return;
    tell([&](IDDExternalTracer& tracer) { tracer.TraceObjectError(Text); });
    tell([&](IDDExternalTracer& tracer) { return tracer.TraceBreak(WorkerDB); });
}

void CExtTraceConn::TraceResponseCodeError(const std::shared_ptr<IDDWorkerDB>& WorkerDB,
                                           const std::string& Text) {
    if (!m_tracer)
        return;
    tell([&](IDDExternalTracer& tracer) { tracer.TraceResponseCodeError(Text); });
    tell([&](IDDExternalTracer& tracer) { return tracer.TraceBreak(WorkerDB); });
}

void CExtTraceConn::AddStack(std::int32_t StackLevel, const std::string& Text) {
    // With the initial filter of 1, level 1 is passed on and level 2 is dropped; lower and
    // negative levels pass too.
    if (stackPasses(StackLevel))
        tell([&](IDDExternalTracer& tracer) { tracer.AddStack(StackLevel, Text); });
}

void CExtTraceConn::ReleaseStack(std::int32_t StackLevel, const std::string& Text) {
    if (stackPasses(StackLevel))
        tell([&](IDDExternalTracer& tracer) { tracer.ReleaseStack(StackLevel, Text); });
}

void CExtTraceConn::TraceStack(std::int32_t StackLevel, const std::string& Text) {
    if (stackPasses(StackLevel))
        tell([&](IDDExternalTracer& tracer) { tracer.TraceStack(StackLevel, Text); });
}

std::int32_t CExtTraceConn::TraceStackBreak(std::int32_t StackLevel,
                                            const std::shared_ptr<IDDWorkerDB>& WorkerDB) {
    if (!stackPasses(StackLevel))
        return 0;
    return tell(
        [&](IDDExternalTracer& tracer) { return tracer.TraceStackBreak(StackLevel, WorkerDB); });
}

void CExtTraceConn::TraceText(std::int32_t TraceLevel, const std::string& Text) {
    if (m_tracer && TraceLevel <= m_traceLevelFilter)
        tell([&](IDDExternalTracer& tracer) { tracer.TraceText(TraceLevel, Text); });
}

void CExtTraceConn::TraceObjectError(const std::string& Text) {
    // Unlike the overload that takes a WorkerDB, this one requests no break.
    tell([&](IDDExternalTracer& tracer) { tracer.TraceObjectError(Text); });
}

void CExtTraceConn::TraceEvaluationError(const std::string& Text) {
    tell([&](IDDExternalTracer& tracer) { tracer.TraceEvaluationError(Text); });
}

void CExtTraceConn::TraceResponseCodeError(const std::string& Text) {
    tell([&](IDDExternalTracer& tracer) { tracer.TraceResponseCodeError(Text); });
}

std::int32_t CExtTraceConn::TraceBreak(const std::shared_ptr<IDDWorkerDB>& WorkerDB) {
    return tell([&](IDDExternalTracer& tracer) { return tracer.TraceBreak(WorkerDB); });
}

std::int32_t CExtTraceConn::WatchBreak(const WorkerDBEntry& Object,
                                       const std::shared_ptr<IDDWorkerDB>& WorkerDB) {
    return tell([&](IDDExternalTracer& tracer) { return tracer.WatchBreak(Object, WorkerDB); });
}

void CExtTraceConn::SetCallBack(const std::shared_ptr<IDDExternalTracerCallBack>& /*CallBack*/) {}

} // namespace lib
