/*
 * Calls from the code under test are reduced to plain values in the public vectors, while the
 * answers come from members the test sets up beforehand. Display ids and UI locks are handed out
 * from running counters. Trace output takes a separate path: trace objects write into the shared
 * `traceLog`, which exitsOf later filters.
 */
#include "tests/support/RecordingGuiBridge.h"

#include <algorithm>

namespace testsupport {

using platform::hart::WorkerDBEntry;

void RecordingGuiBridge::SetErrorHandler(
    const std::shared_ptr<platform::hart::IDDErrorHandler>& handler) {
    m_errorHandler = handler;
}

std::shared_ptr<platform::hart::IDDErrorHandler> RecordingGuiBridge::ErrorHandler() {
    return m_errorHandler;
}

void RecordingGuiBridge::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& model) {
    // A back-reference: the set owns its bridge, never the other way round.
    m_componentModel = model;
}

// Yields nullptr once the component set has been destroyed, or if none was ever set.
std::shared_ptr<platform::hart::IDDComponents> RecordingGuiBridge::ComponentModel() {
    return m_componentModel.lock();
}

// Every call creates a new tracer, so a level set on one does not carry over to the next. Each
// shares ownership of the log and can still write after the bridge is gone.
std::shared_ptr<platform::hart::IDDDebugTracer> RecordingGuiBridge::TraceObject() {
    return std::make_shared<RecordingDebugTracer>(traceLog);
}

void RecordingGuiBridge::ShowObject(const WorkerDBEntry& object) {
    shownObjects.push_back(object.ObjectDefinition().Name());
}

void RecordingGuiBridge::HideObject(const WorkerDBEntry& object) {
    hiddenObjects.push_back(object.ObjectDefinition().Name());
}

void RecordingGuiBridge::ObjectError(const WorkerDBEntry& object, std::int32_t itemIndex) {
    objectErrors.push_back({object.ObjectDefinition().Name(), itemIndex});
}

void RecordingGuiBridge::ResponseCodeError(const platform::hart::StatusByteArray& statusBytes,
                                           const platform::hart::DDTransactionDef& trans) {
    responseCodeErrors.push_back(
        {statusBytes, trans.Command().Number(), trans.TransactionNumber()});
}

void RecordingGuiBridge::EvaluationError(const std::string& message) {
    evaluationErrors.push_back(message);
}

platform::com::Variant RecordingGuiBridge::GetObjectValue(const WorkerDBEntry& object) {
    const auto found = objectValues.find(object.ObjectDefinition().Name());
    return found == objectValues.end() ? platform::com::Variant::null() : found->second;
}

std::int32_t
RecordingGuiBridge::ShowUserMessage(std::int32_t& displayId, std::int32_t icon,
                                    const std::string& title, const std::string& prompt,
                                    const std::string& helpString, std::int32_t delayTime,
                                    const std::shared_ptr<platform::hart::DDVariable>& inputVar) {
    // Recorded before `displayId` is overwritten below, so the entry keeps the id the caller
    // passed in.
    userMessages.push_back({displayId, icon, title, prompt, helpString, delayTime,
                            inputVar ? inputVar->Definition().Name() : std::string()});
    if (inputVar && !enteredValue.isEmpty())
        inputVar->SetValue(enteredValue);
    // With the initial counter of 1, the first message gets id 1 and the second 2, even if the
    // caller passed in an existing id.
    displayId = nextDisplayId++;
    return userMessageAnswer;
}

void RecordingGuiBridge::HideUserMessage(std::int32_t displayId) {
    hiddenMessages.push_back(displayId);
}

void RecordingGuiBridge::LifeSignal(std::int32_t code, const platform::com::Variant& signalObject) {
    LifeSignalCall call{code, nullptr};
    // Signals without an object are still recorded, with a null transaction.
    if (signalObject.isObject())
        call.transaction = signalObject.toInterface<platform::hart::DDTransactionDef>();
    lifeSignals.push_back(std::move(call));
}

std::int32_t RecordingGuiBridge::SetUILock() {
    // Locks may overlap: after two calls `heldLocks` is {1, 2}, and releasing 1 leaves the UI
    // locked by 2.
    heldLocks.push_back(m_nextLock);
    return m_nextLock++;
}

void RecordingGuiBridge::ReleaseUILock(std::int32_t idLock) {
    // An id that is not held removes nothing.
    heldLocks.erase(std::remove(heldLocks.begin(), heldLocks.end(), idLock), heldLocks.end());
}

std::vector<std::string> RecordingGuiBridge::exitsOf(const std::string& member) const {
    std::vector<std::string> texts;
    // `rfind` with position 0 can match only at the start, making this a prefix test. The colon
    // keeps "Show" from matching "] ShowObject: ...".
    for (const auto& call : *traceLog)
        if (call.member == "ReleaseStack" && call.text.rfind("] " + member + ":", 0) == 0)
            texts.push_back(call.text);
    return texts;
}

} // namespace testsupport
