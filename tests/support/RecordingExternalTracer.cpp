/*
 * Each tracer member appends one entry to `calls`, so a test can check the order across members.
 * The three break requests also store the database they were given in `breakDatabases` and return
 * `breakAnswer`, which the test sets beforehand. SetCallBack and Terminate additionally update
 * `callBack` and `terminated`.
 */
#include "tests/support/RecordingExternalTracer.h"

namespace testsupport {

// Returns copies, so the result does not grow with later calls. The name must match exactly; one
// that was never recorded gives an empty vector.
std::vector<RecordingExternalTracer::Call>
RecordingExternalTracer::callsOf(const std::string& member) const {
    std::vector<Call> result;
    for (const auto& call : calls)
        if (call.member == member)
            result.push_back(call);
    return result;
}

void RecordingExternalTracer::AddStack(std::int32_t stackLevel, const std::string& text) {
    calls.push_back({"AddStack", stackLevel, text});
}

void RecordingExternalTracer::ReleaseStack(std::int32_t stackLevel, const std::string& text) {
    calls.push_back({"ReleaseStack", stackLevel, text});
}

void RecordingExternalTracer::TraceStack(std::int32_t stackLevel, const std::string& text) {
    calls.push_back({"TraceStack", stackLevel, text});
}

std::int32_t
RecordingExternalTracer::TraceStackBreak(std::int32_t stackLevel,
                                         const std::shared_ptr<platform::hart::IDDWorkerDB>& db) {
    calls.push_back({"TraceStackBreak", stackLevel, {}});
    // A null database is pushed as well, which keeps the lists aligned: the second element belongs
    // to the second break request in `calls`, whichever of the three members made it.
    breakDatabases.push_back(db);
    return breakAnswer;
}

void RecordingExternalTracer::TraceText(std::int32_t traceLevel, const std::string& text) {
    calls.push_back({"TraceText", traceLevel, text});
}

void RecordingExternalTracer::TraceObjectError(const std::string& text) {
    calls.push_back({"TraceObjectError", 0, text});
}

void RecordingExternalTracer::TraceEvaluationError(const std::string& text) {
    calls.push_back({"TraceEvaluationError", 0, text});
}

void RecordingExternalTracer::TraceResponseCodeError(const std::string& text) {
    calls.push_back({"TraceResponseCodeError", 0, text});
}

std::int32_t
RecordingExternalTracer::TraceBreak(const std::shared_ptr<platform::hart::IDDWorkerDB>& db) {
    calls.push_back({"TraceBreak", 0, {}});
    breakDatabases.push_back(db);
    return breakAnswer;
}

std::int32_t
RecordingExternalTracer::WatchBreak(const platform::hart::WorkerDBEntry& object,
                                    const std::shared_ptr<platform::hart::IDDWorkerDB>& db) {
    // Only the name is copied, so the entry stays comparable after the object is gone.
    calls.push_back({"WatchBreak", 0, object.ObjectDefinition().Name()});
    breakDatabases.push_back(db);
    return breakAnswer;
}

void RecordingExternalTracer::SetCallBack(
    const std::shared_ptr<platform::hart::IDDExternalTracerCallBack>& newCallBack) {
    calls.push_back({"SetCallBack", 0, {}});
    // Shares ownership until another call replaces it; Terminate leaves it in place.
    callBack = newCallBack;
}

void RecordingExternalTracer::Terminate() {
    calls.push_back({"Terminate", 0, {}});
    terminated = true;
}

} // namespace testsupport
