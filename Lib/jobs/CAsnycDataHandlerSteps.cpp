// The steps that the job kinds share: tracing, progress, UI locks, DD hook methods, the special
// command lists and the online-state helpers.
#include "Lib/jobs/CAsnycDataHandler.h"

#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/TransferSupport.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <utility>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDComponents;
using platform::hart::IDDDTMGUIUpdateControl;

namespace {

constexpr const char* kSource = "CAsnycDataHandler";
// RunHookMethod sets this DD variable to 0 before a hook runs and reads it afterwards; a value
// other than 0 is the method's request to abort.
constexpr const char* kAbortProcess = "__TSY__abort_process";
constexpr const char* kOnlineState = "__TSY__DTMOnlineState";

/// The GUI bridge of `set` as its update control; nullptr when either cannot be had.
std::shared_ptr<IDDDTMGUIUpdateControl> updateControl(const std::shared_ptr<IDDComponents>& set) {
    // Stays null when the set is null, when DDGUI() fails, or when the bridge lacks the interface,
    // so callers need a single null test before use.
    std::shared_ptr<IDDDTMGUIUpdateControl> control;
    if (set)
        ignoreErrors([&] { control = queryInterface<IDDDTMGUIUpdateControl>(set->DDGUI()); });
    return control;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Owner and sets

std::shared_ptr<IDDComponents> CAsnycDataHandler::onlineSet() const {
    // lock() yields null once the set has been released elsewhere. A caller should keep the
    // returned pointer while it works, because that copy holds the set alive between two calls.
    return m_OnlineComponents.lock();
}

// The set is asked of the model provider on each call and not kept here. A failing provider looks
// the same as a missing one: the result is null.
std::shared_ptr<IDDComponents> CAsnycDataHandler::offlineSet() const {
    std::shared_ptr<IDDComponents> set;
    ignoreErrors([&] {
        if (const auto provider = modelProvider())
            set = provider->OfflineComponentsObject();
    });
    return set;
}

// The throwing counterpart of onlineSet(). The text in `what` leads the error message, so
// startTransaction's "transaction" gives "transaction: no online component set".
std::shared_ptr<IDDComponents> CAsnycDataHandler::requireOnlineSet(std::string_view what) const {
    auto set = onlineSet();
    if (!set)
        throw ComError(E_POINTER, kSource, std::string(what) + ": no online component set");
    return set;
}

std::shared_ptr<platform::hart::IDDCommWrapper>
CAsnycDataHandler::onlineChannel(std::string_view what) const {
    auto channel = requireOnlineSet(what)->HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource, std::string(what) + ": no online command channel");
    return channel;
}

std::shared_ptr<IFDTCommWrapper> CAsnycDataHandler::onlineConnection(std::string_view what) const {
    // onlineChannel has already thrown for a missing set or channel, so a null here means that the
    // channel does not offer the connection interface.
    auto connection = queryInterface<IFDTCommWrapper>(onlineChannel(what));
    if (!connection)
        throw ComError(E_NOINTERFACE, kSource,
                       std::string(what) + ": the online command channel cannot connect");
    return connection;
}

std::shared_ptr<JobEngineOwner>
CAsnycDataHandler::requireBusinessObject(std::string_view what) const {
    auto owner = businessObject();
    if (!owner)
        throw ComError(E_POINTER, kSource, std::string(what) + ": no business object attached");
    return owner;
}

Variant CAsnycDataHandler::languageCode() const {
    // Until the bridge passes the instance language on, it is the instance's default.
    return Variant(m_LanguageID.empty() ? std::string("en") : m_LanguageID);
}

std::string CAsnycDataHandler::languageText(std::string_view text) const {
    return SelectLanguageText(text, languageCode());
}

// ---------------------------------------------------------------------------------------------
// Tracing and progress

void CAsnycDataHandler::TraceAsync(const std::shared_ptr<IDDComponents>& set,
                                   const std::string& text) noexcept {
    if (!set)
        return;
    // The method is noexcept, so an exception that got out would end the process; a trace that
    // fails is dropped instead.
    ignoreErrors([&] {
        if (const auto bridge = set->DDGUI())
            if (const auto tracer = bridge->TraceObject())
                tracer->TraceText(platform::hart::kTraceFdtCall, "Asynchronous " + text);
    });
}

// Unlike TraceAsync, this takes its level from the caller and finds a set by itself. The online
// set comes first and the offline set stands in, so a message can still be traced after the online
// set has gone.
void CAsnycDataHandler::traceEngine(std::int32_t level, const std::string& text) noexcept {
    ignoreErrors([&] {
        auto set = onlineSet();
        if (!set)
            set = offlineSet();
        if (!set)
            return;
        if (const auto bridge = set->DDGUI())
            if (const auto tracer = bridge->TraceObject())
                tracer->TraceText(level, "Asynchronous " + text);
    });
}

void CAsnycDataHandler::sendProgressBar(const std::string& title, std::int32_t percent,
                                        bool show) noexcept {
    // A progress report is a courtesy: a frame that fails it must not fail the job.
    ignoreErrors([&] {
        // The percentage is narrowed to 16 bits for the frame, so callers must pass a value that
        // fits, such as 0 to 100.
        if (m_FrameEvents)
            m_FrameEvents->OnProgress(m_SystemTag, title, static_cast<std::int16_t>(percent), show);
    });
}

// ---------------------------------------------------------------------------------------------
// UI locks

void CAsnycDataHandler::LockUserInterfaces(CJobStatusClass* job) {
    if (!modelProvider())
        return;
    const auto offline = offlineSet();
    const auto online = onlineSet();
    // Either set may be null here; updateControl answers null for it and the loop passes on to the
    // other.
    for (const auto& set : {offline, online})
        if (const auto control = updateControl(set))
            control->SetLockUpdate(true);
    // With a job, each existing set also gets a lock object that the job owns. It lasts until
    // UnlockUserInterfaces resets it or the job is destroyed. Without a job, just the update lock
    // above is set.
    if (job) {
        if (offline) {
            job->OfflineLockObject = std::make_unique<CLockObject>();
            job->OfflineLockObject->SetLock(offline->DDGUI());
        }
        if (online) {
            job->OnlineLockObject = std::make_unique<CLockObject>();
            job->OnlineLockObject->SetLock(online->DDGUI());
        }
    }
    m_UILocked = true;
}

void CAsnycDataHandler::UnlockUserInterfaces(CJobStatusClass* job) {
    if (!modelProvider())
        return;
    // The job's own lock objects are released before updates are allowed again below.
    if (job) {
        job->OfflineLockObject.reset();
        job->OnlineLockObject.reset();
    }
    // Both sets are looked up afresh, so one that has ended since the lock is skipped as null.
    for (const auto& set : {offlineSet(), onlineSet()})
        if (const auto control = updateControl(set)) {
            // Updates are allowed first and the view is refreshed after that, so that it can show
            // what changed while it was locked.
            control->SetLockUpdate(false);
            control->RefreshView();
        }
    m_UILocked = false;
}

// ---------------------------------------------------------------------------------------------
// DD hook methods and special command lists

bool CAsnycDataHandler::RunHookMethod(const std::string& name) {
    // The result is false just when the method asked for an abort. A hook that is missing, or that
    // fails without such a request, returns true and the job may go on; a missing online set
    // throws.
    const auto set = requireOnlineSet(name);
    const auto db = set->DDWorkerDB();
    const auto kernel = set->DDKernel();
    const auto guard = set->DDKernelExtension();
    if (!db || !kernel || !guard)
        throw ComError(E_POINTER, kSource, name + ": the online component set has ended");

    const DDObjectRef abortVariable(kAbortProcess, DDObjectKind::Variable);
    // A DD need not define the abort variable, and the name could belong to another kind of
    // object. In both cases hasAbort is false and the hook cannot stop the job.
    const auto abortEntry = db->ReadObject(abortVariable);
    const bool hasAbort =
        abortEntry && abortEntry->ObjectDefinition().Kind() == DDObjectKind::Variable;
    // A value left from an earlier run must not abort this one.
    if (hasAbort)
        kernel->WriteVariable(abortVariable, Variant(std::int32_t{0}));

    // If the method throws, `ran` stays false but `failed` becomes true. That keeps a failed
    // method apart from one that was not run, and its abort variable is still examined, since it
    // may have been set before the failure.
    bool ran = false;
    // A failure inside the method counts as passed unless the method asked for an abort.
    const bool failed = !ignoreErrors([&] { ran = RunDDMethod(*db, *guard, name); });
    if (!ran && !failed) // missing or not valid
        return true;

    if (!hasAbort)
        return true;
    const auto abort = guard->ReadVariable(abortVariable);
    // An unreadable or empty variable counts as no request, and emptiness is tested before the
    // conversion. A value of 0 passes, while 1 leads to the message and false.
    if (!abort || abort->Value().isEmpty() || abort->Value().toInt32() == 0)
        return true;
    // The user is told on a best-effort basis: without a frame, or when the message fails, the
    // abort still stands.
    ignoreErrors([&] {
        if (m_FrameEvents)
            m_FrameEvents->OnErrorMessage(m_SystemTag, languageText(VariableDisplayText(*abort)));
    });
    return false;
}

// Runs a method without the abort protocol of RunHookMethod. Its result is dropped and an
// exception reaches the caller; a missing online set throws, but a set without database or kernel
// extension skips the method silently.
void CAsnycDataHandler::ExecuteMethod(const std::string& name) {
    const auto set = requireOnlineSet(name);
    const auto db = set->DDWorkerDB();
    const auto guard = set->DDKernelExtension();
    if (db && guard)
        RunDDMethod(*db, *guard, name);
}

// Flattens a DD array of commands into one list of transactions, in array order. Two commands with
// two and one transactions give three entries.
void CAsnycDataHandler::LoadSpecialCommands(CJobStatusClass& job, const std::string& name) {
    const auto set = requireOnlineSet(name);
    const auto db = set->DDWorkerDB();
    const auto kernel = set->DDKernel();
    std::vector<std::shared_ptr<platform::hart::DDTransactionDef>> list;
    const DDObjectRef array(name, DDObjectKind::Array);
    if (db && kernel) {
        const auto entry = db->ReadObject(array);
        if (entry && entry->ObjectDefinition().Kind() == DDObjectKind::Array) {
            if (const auto computed = kernel->GetArray(array))
                for (const auto& element : computed->Elements()) {
                    // Elements that refer to something other than a command, or to a command the
                    // kernel cannot supply, are left out without an error.
                    if (element.Reference().Kind() != DDObjectKind::Command)
                        continue;
                    const auto command = kernel->GetCommand(element.Reference());
                    if (!command)
                        continue;
                    for (const auto& transaction : command->Transactions())
                        list.push_back(std::make_shared<platform::hart::DDTransactionDef>(
                            *command, transaction.Number()));
                }
        }
    }
    // A missing array, one of another kind and one without usable commands all end here. Old
    // worker data is cleared so that the job cannot run a previous list, and JobSubStatus keeps
    // its value.
    if (list.empty()) {
        job.WorkerData.reset();
        return;
    }
    job.JobSubStatus = 0;
    job.WorkerData = std::move(list);
}

// ---------------------------------------------------------------------------------------------
// Online state, configuration and address

std::optional<std::int32_t> CAsnycDataHandler::onlineStateValue() {
    const auto set = onlineSet();
    if (!set)
        return std::nullopt;
    const auto db = set->DDWorkerDB();
    const auto kernel = set->DDKernel();
    const DDObjectRef reference(kOnlineState, DDObjectKind::Variable);
    // The database is asked first whether the DD defines the variable at all; if not, the kernel
    // is not asked and there is no state.
    if (!db || !kernel || !db->ReadObject(reference))
        return std::nullopt;
    const auto state = kernel->GetVariable(reference);
    if (!state)
        return std::nullopt;
    return state->Value().toInt32();
}

bool CAsnycDataHandler::IsOnlineStateStable() {
    const auto state = onlineStateValue();
    // A device without a readable state counts as stable, so nothing waits for a state that cannot
    // arrive. The values 10, 11 and 20 are unstable; 0, for example, is stable.
    return !state || (*state != 20 && *state != 10 && *state != 11);
}

std::int32_t CAsnycDataHandler::ReadOnlineState() {
    // A missing state reads as 0 and cannot be told from a real 0 by the caller.
    return onlineStateValue().value_or(0);
}

bool CAsnycDataHandler::HasDownloadMethodFlag(std::int32_t mask) const {
    const std::int32_t method = m_Params ? m_Params->PrmDownloadMethod() : 0;
    // Every bit of the mask must be set. With method 6, mask 2 gives true but mask 3 gives false,
    // as 6 & 3 is 2. Without parameters the method is 0, so a nonzero mask fails.
    return (method & mask) == mask;
}

void CAsnycDataHandler::RefreshAddressInformation() {
    const auto set = onlineSet();
    if (!set)
        return;
    if (const auto channel = set->HARTComm()) {
        // These receive the channel's answer and are then dropped, so the caller gets no address
        // back. A missing set or channel is passed over, but an exception from the channel is not
        // caught here.
        std::int32_t pollingAddress = 0;
        std::string tag;
        std::string longAddress;
        channel->GetAddressInformation(pollingAddress, tag, longAddress);
    }
}

} // namespace lib
