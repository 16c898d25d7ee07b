// The GUI bridge's refresh loop: what the containers show, read one variable at a time.
#include "Lib/jobs/CDDDTMGUI.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/jobs/CGUIObj.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;

namespace {

constexpr std::int32_t kStartRead = 1;
constexpr std::int32_t kCollectTraceLevel = 2;

// The leading blank is part of the text the trace readers know.
constexpr std::string_view kCollectFailure =
    " m_tmrAsynchronizer_TimerEvent: Control forces an error";
constexpr std::string_view kTimerEventFailure = "m_tmrAsynchronizer_TimerEvent failed";
constexpr std::string_view kSignalEventFailure = "m_tmrAsynchronizer_SignalEvent failed";

/// The thread's modal level; 0 when it cannot be read.
std::int32_t modalLevel() noexcept {
    std::int32_t level = 0;
    ignoreErrors([&] { level = modEventDispatcher::GetDispatchLevel(); });
    return level;
}

bool isStartSignal(const Variant& value) noexcept {
    bool start = false;
    ignoreErrors([&] { start = value.isNumeric() && value.toInt32() == kStartRead; });
    return start;
}

} // namespace

void CDDDTMGUI::m_tmrAsynchronizer_TimerEvent() {
    trapErrors([&] { refreshTick(); },
               [&](const ComError& error) { traceFailure(kTimerEventFailure, error); });
}

void CDDDTMGUI::m_tmrAsynchronizer_SignalEvent(const Variant& value) {
    if (!m_ComponentModel || !isStartSignal(value) || m_PendingRead || !m_UILocks.empty())
        return;
    // A nested message loop (a synchronous wait, a message box) may deliver the signal: no read
    // starts inside it, and none beside a read that is being started. The next tick at the
    // outer level posts the signal again.
    if (m_InSignalEvent || modalLevel() != 0)
        return;
    m_InSignalEvent = true;
    trapErrors([&] { startNextRead(); },
               [&](const ComError& error) { traceFailure(kSignalEventFailure, error); });
    m_InSignalEvent = false;
}

void CDDDTMGUI::refreshTick() {
    const Controls controls = m_RegisteredControls;
    if (m_PendingRead) {
        if (m_PendingObject)
            for (const auto& wrapper : controls)
                wrapper->AsyncReadVariableProgress(*m_PendingObject);
        return;
    }
    if (m_RefreshSet.Count() == 0 && IntervalElapsed(m_LastCollect, kCollectIntervalMs))
        collectRefreshData();
    // Inside a synchronous wait a tick starts nothing.
    if (m_RefreshSet.Count() > 0 && modalLevel() == 0)
        postRefreshSignal();
}

void CDDDTMGUI::collectRefreshData() {
    const auto trace = [&](const std::string& text) {
        if (m_UseErrorHandler)
            ignoreErrors([&] { TraceObject()->TraceText(kCollectTraceLevel, text); });
        else
            TraceObject()->TraceText(kCollectTraceLevel, text);
    };
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls) {
        trace("m_tmrAsynchronizer_TimerEvent: Start CollectRefreshData");
        trapErrors([&] { wrapper->CollectRefreshData(m_RefreshSet); },
                   [&](const ComError& error) { traceFailure(kCollectFailure, error); });
        trace("m_tmrAsynchronizer_TimerEvent: Finished CollectRefreshData Count(" +
              std::to_string(m_RefreshSet.Count()) + ")");
    }
}

void CDDDTMGUI::startNextRead() {
    // Held for the event: a nested message loop inside a read may detach the bridge.
    const auto set = m_ComponentModel;
    const auto workerDB = set->DDWorkerDB();
    // Only a value stamped before this moment is read: one stamped this very second waits for
    // a later signal.
    const double now = platform::async::Dispatcher::current().clock().localNow();
    double best = now;
    std::optional<DDObjectRef> chosen;
    std::vector<platform::hart::WorkerDBEntry> settled;
    std::int32_t position = 1;
    while (position <= m_RefreshSet.Count()) {
        const DDObjectRef ref = m_RefreshSet.Item(position);
        std::optional<platform::hart::WorkerDBEntry> entry;
        if (ref.Kind() == DDObjectKind::Variable)
            entry = workerDB->ReadObject(ref);
        // An object the database does not hold can never be read: it leaves the set like a
        // settled one, so that it cannot hold up the others.
        if (entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable) {
            const auto& variable = entry->MakeVariable();
            // A value whose availability time has run out is read again, oldest first.
            if (variable.Valid() && !variable.IsAvailableNow(now) &&
                !variable.IsClass(platform::hart::DDVariableClass::Local)) {
                if (variable.TimeStamp() < best) {
                    best = variable.TimeStamp();
                    chosen = variable.Definition();
                }
                ++position;
                continue;
            }
            // Read meanwhile by another exchange (a reply that brought it along): the reply's
            // own showing may have come while no view could take it, so it is shown as it is.
            if (variable.Valid() && variable.Available())
                settled.push_back(*entry);
        }
        m_RefreshSet.Remove(position);
    }
    for (const auto& entry : settled)
        showSettled(entry);
    // With nothing chosen the next tick posts the next signal: posting it again at once would
    // spin the thread until a candidate's time stamp lies in the past.
    if (!chosen)
        return;

    m_PendingObject = *chosen;
    const auto [started, ended] = startRead(*set, *chosen);
    if (started && !ended) {
        m_PendingRead = started;
        return;
    }
    m_PendingObject.reset();
    if (!started) {
        // The kernel started no transaction: the variable is read synchronously instead.
        set->DDKernelExtension()->ReadVariable(*chosen);
        RemoveFromRefreshSet(*chosen);
    }
    postRefreshSignal();
}

std::pair<std::shared_ptr<DDTransactionDef>, bool>
CDDDTMGUI::startRead(platform::hart::IDDComponents& set, const DDObjectRef& definition) {
    const auto kernel = std::dynamic_pointer_cast<CHARTKernel>(set.DDKernel());
    if (!kernel)
        throw ComError(platform::com::kMemberNotSupported, "CDDDTMGUI",
                       "the component set's kernel cannot read variables asynchronously");
    m_EndedWhileStarting.clear();
    m_StartingRead = true;
    const ScopeExit endOfStart([&] {
        m_StartingRead = false;
        m_EndedWhileStarting.clear();
    });
    auto started = kernel->AsyncReadVariableEx(definition);
    const bool ended =
        started && std::find(m_EndedWhileStarting.begin(), m_EndedWhileStarting.end(), started) !=
                       m_EndedWhileStarting.end();
    return {std::move(started), ended};
}

void CDDDTMGUI::readFinished(const Variant& SignalObject) {
    if (!m_PendingRead && !m_StartingRead)
        return;
    std::shared_ptr<DDTransactionDef> finished;
    ignoreErrors([&] {
        if (SignalObject.isObject())
            finished = SignalObject.toInterface<DDTransactionDef>();
    });
    if (!finished)
        return;
    if (m_StartingRead) {
        m_EndedWhileStarting.push_back(std::move(finished));
        return;
    }
    if (finished != m_PendingRead)
        return;
    m_PendingRead.reset();
    m_PendingObject.reset();
    postRefreshSignal();
}

void CDDDTMGUI::postRefreshSignal() noexcept {
    ignoreErrors([&] { m_tmrAsynchronizer.Signal(Variant(kStartRead)); });
}

bool CDDDTMGUI::RemoveFromRefreshSet(const DDObjectRef& ref) noexcept {
    bool removed = false;
    ignoreErrors([&] { removed = m_RefreshSet.RemoveRef(ref); });
    return removed;
}

void CDDDTMGUI::ObservedDataChangeEvent() {
    m_RefreshSet = platform::hart::DDObjectList();
    const Controls controls = m_RegisteredControls;
    for (const auto& wrapper : controls)
        ignoreErrors([&] { wrapper->CollectObservedData(); });
}

} // namespace lib
