// The command channel's connection to the device: the online state machine, connect and
// disconnect, the device identity check and the automatic recovery of a lost connection.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/comm/clsFDTComm.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/clsEventDispatcher.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <array>
#include <chrono>
#include <utility>

namespace lib {

using platform::hart::DDDataItemKind;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::IDDComponents;

namespace {

constexpr char kSource[] = "CDDCommWrapper";

/// String-table texts.
constexpr std::int32_t kWrongDeviceText = 21100;
constexpr std::int32_t kNoConnectionText = 21101;
constexpr std::int32_t kNoAnswerText = 21102;
constexpr std::int32_t kUnrequestedConnect = 23001;
constexpr std::int32_t kUnrequestedDisconnect = 23002;
constexpr std::int32_t kConnectRequestFailed = 23004;
constexpr std::int32_t kDisconnectRequestFailed = 23005;
/// Error-code bit of a reply variable whose exchange had a communication error.
constexpr std::int32_t kCommunicationErrorBit = 0x80;
constexpr std::string_view kLineBreak = "\r\n";

/// The identity fields of command 0 that decide whether the device is the one of this DTM.
constexpr std::array<std::string_view, 6> kIdentityFields = {
    "manufacturer_id",      "device_type",       "universal_revision",
    "transmitter_revision", "software_revision", "hardware_revision"};

DDObjectRef variableRef(std::string_view name) {
    return DDObjectRef(std::string(name), DDObjectKind::Variable);
}

// Exact, case-sensitive match against the six names above. checkIdentity uses it to pick the reply
// items it compares. A field that is not listed, such as a device serial number, has no say in
// whether the device is accepted.
bool isIdentityField(const std::string& name) {
    for (const auto field : kIdentityFields)
        if (field == name)
            return true;
    return false;
}

/// An invalid-state error for a step whose object is missing; it ends the step like any error.
[[noreturn]] void missing(const char* what) {
    // The caller's trapErrors decides what this costs. In GetAddressInformation it ends the
    // reading of the address and is only traced, while inside the field loop of checkIdentity it
    // makes that one field count as a mismatch.
    throw ComError(E_FAIL, kSource, std::string(what) + " is not available");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The online state machine

bool CDDCommWrapper::RequestOnlineState(std::int32_t state) {
    // Keeps the channel alive through entry actions that may let its last holder go.
    const auto self = weak_from_this().lock();
    return ProcessOnlineState(state);
}

// The online state has no member of its own: it lives in the data set as the variable
// kDTMOnlineState, so each query goes through the kernel. The caller's missingValue is returned
// when the variable is absent and also when its content cannot be converted, since the local state
// starts with that value.
std::int32_t CDDCommWrapper::storedOnlineState(std::int32_t missingValue) {
    if (const auto value = kernelValue(variableRef(kDTMOnlineState))) {
        std::int32_t state = missingValue;
        ignoreErrors([&] { state = value->toInt32(); });
        return state;
    }
    return missingValue;
}

// The fallback differs from the one in ProcessOnlineState: a state that cannot be read counts as
// "no connection" here, but as "not connected" there, so that a first transition out of an unset
// state is still possible.
std::int32_t CDDCommWrapper::GetOnlineState() {
    if (!m_ComponentModel.lock())
        return DTMOnlineStateNoConnection;
    return storedOnlineState(DTMOnlineStateNoConnection);
}

// All three conditions must hold at the moment a connection is lost. The counter is tested for
// being non-zero, not positive, and Decrement leaves negative numbers alone. A stored retry number
// of -1 therefore keeps recovery going without end, whereas 0 switches it off.
bool CDDCommWrapper::recoverDecision() const noexcept {
    return m_ReconnectRetryCounter != 0 && m_AutoRecoverConnection && !m_DisconnectRequested;
}

// The two requests must come in this order, because "disconnecting" is accepted only from "prepare
// disconnect". The function is also called from inside entry actions, so a request for "no device"
// or "wrong device" normally runs on through both states before it returns to its caller.
bool CDDCommWrapper::disconnectPair() {
    bool result = RequestOnlineState(DTMOnlineStatePrepareDisonnect);
    if (result)
        result = RequestOnlineState(DTMOnlineStateDisconnecting);
    return result;
}

// Called on the ways into "not connected" that may follow a lost connection. The recover flag must
// already be set by then, so callers work it out with recoverDecision before they request the
// state. The timer event then makes the next attempt.
void CDDCommWrapper::startRecoverTimerIfDue() {
    if (m_AutoRecoverConnection && m_isInRecoverConnection && !m_DisconnectRequested) {
        m_connectRecoverEvents.Start(kReconnectIntervalMs);
        m_RecoverTimerRunning = true;
    }
}

void CDDCommWrapper::setDtmState(std::int32_t state) {
    if (const auto business = businessObject())
        business->SetDtmState(state);
}

// Errors of the job engine are swallowed, so a failing wake-up cannot break off a state change
// that is already stored.
void CDDCommWrapper::wakeJobEngine() {
    if (const auto business = businessObject())
        ignoreErrors([&] { business->WakeJobEngine(); });
}

// Each case checks the old state first, stores the new one, then runs the entry action. Storing
// comes first because entry actions request further states that are checked against the stored
// one. True means the transition was accepted, not that the channel still rests in the requested
// state: "no device", for instance, may already have run on to "not connected". Without a data set
// every request is refused.
bool CDDCommWrapper::ProcessOnlineState(std::int32_t next) {
    if (!m_ComponentModel.lock())
        return false;
    const std::int32_t old = storedOnlineState(DTMOnlineStateNotConnected);
    const auto store = [&] { StoreOnlineState(next, true); };
    // A refused request writes the old state back with notification, so whoever watches the state
    // is told again which one is in force.
    const auto refuse = [&] {
        StoreOnlineState(old, true);
        return false;
    };
    switch (next) {
    case DTMOnlineStateNoConnection:
        // Without a frame channel there is no connection, whatever the state was: the state
        // follows the channel. With the channel still set, only a channel without a
        // connection may drop to 0.
        if (old != DTMOnlineStateNotConnected && m_FdtCommunication)
            return refuse();
        if (old != DTMOnlineStateNotConnected) {
            m_CommunicationReference.clear();
            SetEmulate(true);
        }
        store();
        return true;

    case DTMOnlineStateNotConnected:
        return enterNotConnected(old);

    case DTMOnlineStateNoDevice:
        return enterNoDevice(old);

    // Only the identity check leads here. The disconnect counts as requested so that neither
    // recoverDecision nor the recover timer starts another attempt: reconnecting would find the
    // same wrong device again.
    case DTMOnlineStateWrongDevice:
        if (old != DTMOnlineStateCheckConnection)
            return refuse();
        store();
        SetIsInRecoverConnection(false);
        m_DisconnectRequested = true;
        return disconnectPair();

    case DTMOnlineStatePrepareDisonnect:
        switch (old) {
        case DTMOnlineStateConnected:
        case DTMOnlineStateCheckConnection:
            store();
            return PrepareDisconnectRequest();
        // Commands still running are ended here with their locks released, since no useful answer
        // can be expected. PrepareDisconnectRequest then finds the list empty and does not go into
        // its waiting loop.
        case DTMOnlineStateWrongDevice:
        case DTMOnlineStateNoDevice:
            store();
            endCommandsInProgress(true);
            return PrepareDisconnectRequest();
        // A connect that is given up has no device result yet. The last result is reset so that
        // PrepareDisconnectRequest does not take an earlier "no device" for this attempt and mark
        // the values of the data set unavailable.
        case DTMOnlineStateConnecting:
            store();
            m_LastResult = kChannelSuccess;
            SetCheckConnectionState(ccsNotActive);
            return PrepareDisconnectRequest();
        default:
            return refuse();
        }

    case DTMOnlineStateDisconnecting:
        if (old != DTMOnlineStatePrepareDisonnect)
            return refuse();
        store();
        return SendDisconnectRequest();

    // The state is stored and the last result reset before the request goes out. The frame may
    // answer within the call, and that answer asks for "check connection", which is accepted only
    // if "connecting" is already the stored state.
    case DTMOnlineStateConnecting:
        if (old != DTMOnlineStateNotConnected)
            return refuse();
        store();
        m_LastResult = kChannelSuccess;
        setDtmState(kDtmStateConnecting);
        SetCheckConnectionState(ccsConnecting);
        return SendConnectRequest();

    // Entering this state normally only asks for the check; it runs with the next call of
    // CheckConnection. During a recovery it runs at once, as there may be no caller whose read
    // would set it off.
    case DTMOnlineStateCheckConnection:
        if (old != DTMOnlineStateConnecting)
            return refuse();
        store();
        SetCheckConnectionState(ccsCheckRequest);
        if (m_isInRecoverConnection)
            CheckConnection();
        return true;

    // There are two ways in. After a passed check the retry counter is refilled, so the next loss
    // gets the full number of attempts. After a disconnect that the frame did not carry out, the
    // old connection goes on and the counter stays as it is. The recover flag is cleared before
    // storing, because StoreOnlineState notes m_WasConnected only outside a recovery.
    case DTMOnlineStateConnected:
        if (old == DTMOnlineStateCheckConnection) {
            SetIsInRecoverConnection(false);
            StoreOnlineState(next, m_isInRecoverConnection);
            setDtmState(kDtmStateConnected);
            InitializeReconnectRetryCounter();
            return true;
        }
        if (old == DTMOnlineStateDisconnecting) {
            SetIsInRecoverConnection(false);
            store();
            setDtmState(kDtmStateConnected);
            return true;
        }
        return refuse();

    default:
        return refuse();
    }
}

bool CDDCommWrapper::keepOnlineState(std::int32_t old) {
    StoreOnlineState(old, true);
    return false;
}

// The message depends on the flag as it was before this loss, so the test must come before the new
// decision. The first loss is shown to the user; a failure during a running recovery is not.
void CDDCommWrapper::noDeviceNotice() {
    if (!m_isInRecoverConnection)
        showConnectMessage(kNoAnswerText);
    SetIsInRecoverConnection(recoverDecision());
}

// What follows depends on where the channel comes from. Leaving "no connection" refills the retry
// counter, leaving "connecting" gives up for good, and leaving a live or disconnecting state may
// start the recover timer. A request from "not connected" itself falls to the default and returns
// false.
bool CDDCommWrapper::enterNotConnected(std::int32_t old) {
    switch (old) {
    case DTMOnlineStateDisconnecting:
        StoreOnlineState(DTMOnlineStateNotConnected, true);
        setDtmState(kDtmStateCommunicationSet);
        startRecoverTimerIfDue();
        return true;
    case DTMOnlineStateNoConnection:
        StoreOnlineState(DTMOnlineStateNotConnected, true);
        InitializeReconnectRetryCounter();
        return true;
    // StartConnect comes here when the request could not be made. Marking the disconnect as
    // requested keeps the automatic recovery from repeating an attempt that failed before it
    // reached the device.
    case DTMOnlineStateConnecting:
        StoreOnlineState(DTMOnlineStateNotConnected, true);
        SetIsInRecoverConnection(false);
        m_DisconnectRequested = true;
        SetCheckConnectionState(ccsNoDevice);
        return true;
    // This direct way, without "disconnecting", is used by OnAbort: the connection is already
    // gone, so there is nothing to ask the frame for. OnAbort has set the recover flag beforehand,
    // which is what lets the timer start here.
    case DTMOnlineStateConnected:
    case DTMOnlineStateCheckConnection:
        StoreOnlineState(DTMOnlineStateNotConnected, true);
        SetCheckConnectionState(ccsNoDevice);
        startRecoverTimerIfDue();
        return true;
    default:
        return keepOnlineState(old);
    }
}

// "No device" is a passing state: each accepted case ends with disconnectPair. After a failed
// connect there is no communication reference, so the path is "no device", "prepare disconnect",
// "disconnecting", "not connected", and the last step starts the recover timer if the flag allows.
// The last result must be set before the pair runs, because PrepareDisconnectRequest uses it to
// mark the values unavailable and to end commands instead of waiting for them.
bool CDDCommWrapper::enterNoDevice(std::int32_t old) {
    switch (old) {
    case DTMOnlineStateConnecting:
        if (const auto business = businessObject())
            business->CancelOnlineJobs();
        SetCheckConnectionState(ccsNoDevice);
        // Decided before the state is stored, as StoreOnlineState tells the frame by different
        // rules during a recovery.
        SetIsInRecoverConnection(recoverDecision());
        StoreOnlineState(DTMOnlineStateNoDevice, true);
        m_LastResult = kChannelNoDevice;
        return disconnectPair();
    case DTMOnlineStateCheckConnection:
    case DTMOnlineStateNotConnected:
        StoreOnlineState(DTMOnlineStateNoDevice, true);
        SetEmulate(true);
        if (m_CheckConnectionState != ccsNoDevice)
            SetCheckConnectionState(ccsNoDevice);
        noDeviceNotice();
        m_LastResult = kChannelNoDevice;
        return disconnectPair();
    case DTMOnlineStateConnected:
        StoreOnlineState(DTMOnlineStateNoDevice, true);
        m_LastResult = kChannelNoDevice;
        SetEmulate(true);
        if (m_CheckConnectionState != ccsNoDevice)
            SetCheckConnectionState(ccsNoDevice);
        noDeviceNotice();
        return disconnectPair();
    default:
        return keepOnlineState(old);
    }
}

// The one place where the state is written and made known: to the SDK link if notify is set, then
// to the data set and its GUI, the listener, the job engine and the frame. The previous state has
// to be read before the write, since the frame is told by comparing the two. Without a data set
// nothing happens at all.
void CDDCommWrapper::StoreOnlineState(std::int32_t state, bool notify) {
    const auto set = m_ComponentModel.lock();
    if (!set)
        return;
    const std::int32_t previous = storedOnlineState(DTMOnlineStateNotConnected);
    if (notify && m_SdkManager)
        m_SdkManager->OnlineStateChanged(state);
    const auto reference = variableRef(kDTMOnlineState);
    const auto db = set->DDWorkerDB();
    const auto gui = set->DDGUI();
    if (db) {
        db->WriteValue(reference, Variant(state));
        if (auto entry = db->ReadObject(reference)) {
            if (GetOnlineState() == DTMOnlineStateWrongDevice)
                entry->MakeVariable().SetValue(Variant(std::int32_t{DTMOnlineStateWrongDevice}));
            if (gui)
                gui->ShowObject(*entry);
        }
    }
    if (m_OnlineStateListener)
        m_OnlineStateListener(state);
    // The connect, reconnect and release jobs wait for the online state to settle.
    wakeJobEngine();

    if (!m_ModelProvider.lock())
        return;
    // Outside a recovery the frame is told only if both states give a different OnlineStateClass,
    // so steps within one class stay silent. m_WasConnected remembers that a connection existed. A
    // loss followed by three failed attempts in recovery thus gives one notice, as the flag is
    // cleared after the first.
    if (!m_isInRecoverConnection) {
        if (state == DTMOnlineStateConnected)
            m_WasConnected = true;
        if (OnlineStateClass(previous) != OnlineStateClass(state))
            tellFrameFunctionsChanged();
    } else if (state == DTMOnlineStateNoDevice && m_WasConnected) {
        // While recovering, the frame hears of the lost connection once, not of every attempt.
        tellFrameFunctionsChanged();
        m_WasConnected = false;
    }
}

// A container that does not offer the events interface is passed over, and errors from the frame
// are swallowed: the new state is already stored and must not depend on how the frame reacts.
void CDDCommWrapper::tellFrameFunctionsChanged() {
    ignoreErrors([&] {
        const auto provider = m_ModelProvider.lock();
        if (!provider)
            return;
        const auto events =
            std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
        if (!events)
            return;
        events->OnFunctionChanged(provider->systemTag());
        traceText(0, "OnFunctionChanged called at container");
    });
}

// A table of allowed predecessors for the state of the identity check. A refused request leaves
// the state unchanged and returns false, and so does a request for the state already held. Callers
// use the result as a gate: "check in progress" is accepted only after "check request", so the
// identity check runs once for each request, however many reads arrive in between.
bool CDDCommWrapper::SetCheckConnectionState(std::int32_t state) {
    const auto from = [&](std::initializer_list<std::int32_t> sources) {
        for (const auto source : sources)
            if (source == m_CheckConnectionState)
                return true;
        return false;
    };
    bool accepted = false;
    switch (state) {
    // A requested or running check is not a permitted source: it can end only in a result or in
    // "no device".
    case ccsNotActive:
        accepted = from({ccsInitial, ccsConnecting, ccsChecked, ccsWrongDevice, ccsNoDevice});
        break;
    case ccsConnecting:
        accepted = from({ccsNotActive, ccsWrongDevice, ccsNoDevice});
        break;
    case ccsCheckRequest:
        accepted = from({ccsConnecting, ccsChecked});
        break;
    case ccsCheckInProgress:
        accepted = from({ccsCheckRequest});
        break;
    case ccsChecked:
    case ccsWrongDevice:
        accepted = from({ccsCheckInProgress});
        break;
    case ccsNoDevice:
        accepted = from({ccsConnecting, ccsCheckRequest, ccsCheckInProgress, ccsChecked});
        break;
    default:
        break;
    }
    if (accepted)
        m_CheckConnectionState = state;
    return accepted;
}

// Without a GUI the message is dropped and the caller goes on, so a failed connect still runs
// through its state changes.
void CDDCommWrapper::showConnectMessage(std::int32_t promptId, const std::string& extra) {
    const auto set = m_ComponentModel.lock();
    const auto gui = set ? set->DDGUI() : nullptr;
    if (!gui)
        return;
    std::int32_t displayId = 0;
    gui->ShowUserMessage(displayId, kMessageIconCritical, LoadResourceText(idErrNoConnection),
                         LoadResourceText(promptId) + extra, "", -1, nullptr);
    if (displayId > 0)
        gui->HideUserMessage(displayId);
}

// Ends everything in the list without waiting for replies. Each pass must take one entry out, or
// the loop would not end; an empty entry is therefore removed by its position, which counts from
// 1. The local record keeps the object alive while it is being removed.
void CDDCommWrapper::endCommandsInProgress(bool releaseLocks) {
    while (!m_CommandsInProgress.empty()) {
        RecordPtr record;
        ignoreErrors([&] { record = m_CommandsInProgress.item(1); });
        if (!record) {
            m_CommandsInProgress.remove(1);
            continue;
        }
        if (releaseLocks)
            record->SetLockObject(nullptr);
        // No reply will come: whatever the last reply left in the status bytes is not this one's.
        if (record->Kind() == CCommunicationObject::kTransaction)
            m_Documents.SetLastStatus({0, 0, 0});
        // Set before the record leaves the list, so a caller that still holds the record sees it
        // as ended and stops waiting.
        record->SetFinished(true);
        if (record->IsAsync()) {
            // The kernel ends its asynchronous command, or its caller would wait for ever.
            finishAsync(record);
        } else {
            m_AbandonedCommands.erase(record->InvokeID());
            CommandsInProgressRemove(record->InvokeID());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Connect

bool CDDCommWrapper::Connect() {
    // Only this entry forgets an earlier disconnect and thereby permits automatic recovery again.
    // The recover timer requests "connecting" directly and leaves both flags alone, or a user's
    // disconnect could be undone by a reconnect.
    m_DisconnectRequested = false;
    SetIsInRecoverConnection(false);
    return StartConnect();
}

bool CDDCommWrapper::StartConnect() {
    switch (GetOnlineState()) {
    // Records left from an earlier connection would be mixed up with the new exchange, so they are
    // dropped first. If the request fails with the state still at "connecting", for instance
    // because no frame channel is set, the second request takes the state back to "not connected".
    case DTMOnlineStateNotConnected:
        m_CommandsInProgress.clear();
        if (!RequestOnlineState(DTMOnlineStateConnecting)) {
            RequestOnlineState(DTMOnlineStateNotConnected);
            return false;
        }
        // In emulator mode 1 the entry into 20 has already run AfterConnect.
        return true;
    // Nothing is started in these states. True says only that the channel is already connected or
    // in the middle of a change, so a caller that needs the device must still look at the state.
    case DTMOnlineStatePrepareDisonnect:
    case DTMOnlineStateDisconnecting:
    case DTMOnlineStateConnecting:
    case DTMOnlineStateConnected:
        return true;
    default:
        return false;
    }
}

// Called on entry into "connecting". A communication reference that is still held means the
// connection exists, so no second request is sent.
bool CDDCommWrapper::SendConnectRequest() {
    if (!m_CommunicationReference.empty())
        return true;
    if (!m_FdtCommunication)
        return false;
    SetCheckConnectionState(ccsConnecting);
    {
        // Called for its effect on the members, not for the three results, which are dropped.
        // While the channel emulates, it brings the address and tag of the data set into
        // m_PollingAddress and m_Tag, from which the request is then built.
        std::int32_t address = 0;
        std::string tag;
        std::string longAddress;
        GetAddressInformation(address, tag, longAddress);
    }
    const auto set = m_ComponentModel.lock();
    if (!set)
        return false;
    if (const auto gui = set->DDGUI())
        gui->StopCurrentEditing();
    if (m_EmulatorMode == 1) {
        // Nothing goes to the frame: the emulated device is there at once.
        SetEmulate(false);
        AfterConnect();
        return true;
    }

    // Must come after the address was refreshed, because the pending values are compared with it,
    // and before the request, because a refusal may arrive within the call and already needs the
    // fallback.
    m_ConnectFallback = pendingLocation();
    std::string invokeId;
    const bool accepted = sendConnect(set, invokeId);
    if (accepted) {
        // An answer that came within the request has already decided the result, unless it
        // led to the fallback's request, which is still to be answered.
        if (m_CommandsInProgress.find(m_ConnectInvokeId))
            m_LastResult = kChannelConnectAccepted;
    } else {
        // The frame did not take the request, so no answer will remove the record. "No device"
        // then runs the usual way back to "not connected".
        CommandsInProgressRemove(invokeId);
        setDtmState(kDtmStateCommunicationSet);
        RequestOnlineState(DTMOnlineStateNoDevice);
    }
    return m_LastResult == kChannelConnectAccepted;
}

// Finds a second place to look for the device: the address or tag that the offline data set still
// has to write. With m_PollingAddress at 0 and a marked value of 5, the result is address 5 with
// the present tag. Unmarked values, or marked ones equal to the present ones, give no fallback.
std::optional<CDDCommWrapper::DeviceLocation> CDDCommWrapper::pendingLocation() {
    std::optional<DeviceLocation> pending;
    ignoreErrors([&] {
        const auto provider = m_ModelProvider.lock();
        const auto offline = provider ? provider->OfflineComponentsObject() : nullptr;
        const auto db = offline ? offline->DDWorkerDB() : nullptr;
        if (!db)
            return;
        // Returns the value only for a variable marked as still to be written. An unmarked one
        // agrees with what the channel already uses and would only repeat the failed attempt.
        const auto marked = [&](const std::optional<DDObjectRef>& reference) {
            std::optional<Variant> value;
            if (!reference)
                return value;
            if (const auto entry = db->ReadObject(*reference);
                entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable &&
                entry->MakeVariable().ToBeWritten())
                value = entry->MakeVariable().Value();
            return value;
        };
        DeviceLocation location{m_PollingAddress, m_Tag};
        bool differs = false;
        if (const auto address = marked(m_PollingAddressRef);
            address && address->toInt32() != m_PollingAddress) {
            location.pollingAddress = address->toInt32();
            differs = true;
        }
        // Both tags pass through UnfilledText first, so a difference that lies only in the filling
        // does not cause a second connect.
        if (const auto tag = marked(m_TagRef);
            tag && UnfilledText(tag->toString()) != UnfilledText(m_Tag)) {
            location.tag = tag->toString();
            differs = true;
        }
        // Assigned only at the end: an error halfway through leaves no fallback instead of a
        // half-changed location.
        if (differs)
            pending = std::move(location);
    });
    return pending;
}

// Sends one connect request with the current tag and address. The invoke id is handed out before
// anything can fail, so the caller can remove the record after a refusal. It is also kept in
// m_ConnectInvokeId, which lets SendConnectRequest see whether the newest request, possibly the
// fallback's, is still open.
bool CDDCommWrapper::sendConnect(const std::shared_ptr<IDDComponents>& set, std::string& invokeId) {
    invokeId = newInvokeId();
    m_ConnectInvokeId = invokeId;
    bool accepted = false;
    ignoreErrors([&] {
        const auto request = HartDocuments::BuildConnectRequest(m_Tag, m_PollingAddress);
        // The frame is asked for a connection on the bus the data set names.
        const auto protocolId = GetBusCategory(*set);
        auto record = std::make_shared<CCommunicationObject>();
        record->InitializeSync(set, invokeId, CCommunicationObject::kConnect, -1, std::nullopt);
        record->SetComParent(shared_from_this());
        // The record must be in the list before the frame is called. An answer that comes within
        // ConnectRequest would otherwise find no record and be reported as unrequested.
        m_CommandsInProgress.add(record, invokeId);
        // A connect that gets no answer must time out like any exchange.
        ensureSweep();
        trapErrors(
            [&] {
                accepted = m_FdtCommunication->ConnectRequest(shared_from_this(), invokeId,
                                                              protocolId, request);
            },
            [&](const ComError& error) {
                traceText(-1, "ConnectRequest " + invokeId + ": " + error.description());
            });
    });
    return accepted;
}

void CDDCommWrapper::OnConnectResponse(const std::string& invokeId, const std::string& response) {
    m_CommunicationAborted = false;
    const auto set = m_ComponentModel.lock();
    RecordPtr record;
    // The list entry is copied into an owning pointer, because the record is still used after its
    // removal from the list further down.
    if (const auto* found = m_CommandsInProgress.find(invokeId))
        record = *found;
    // An answer whose record has gone, such as a second answer to the same request, is only
    // reported. It changes neither the state nor the connection data.
    if (!record) {
        if (const auto gui = set ? set->DDGUI() : nullptr)
            ignoreErrors([&] {
                gui->EvaluationError(LanguageText(LoadResourceText(kUnrequestedConnect)) +
                                     invokeId + "\r\n" + response);
            });
        return;
    }
    ignoreErrors([&] { record->ResponseData().setBytes({response.begin(), response.end()}); });
    if (!set)
        return;

    // Two outcomes are errors with different consequences. A refusal means that nobody answered at
    // this address and may lead to the fallback, while an empty response means that the frame did
    // not carry out the request, so no other address is tried.
    const auto read = HartDocuments::ReadConnectResponse(response);
    std::int32_t errorText = 0;
    if (read.outcome == HartDocuments::ConnectResponse::Outcome::Empty)
        errorText = kConnectRequestFailed;
    else if (read.outcome == HartDocuments::ConnectResponse::Outcome::Refused)
        errorText = kNoConnectionText;

    if (errorText == kNoConnectionText && m_ConnectFallback) {
        // Nothing answers as the data set last knew the device: it may hold already the address
        // or tag still to be written to it (set by another tool, or it started afresh with them).
        // It is looked for there once; its identity is checked as always.
        const auto next = *std::exchange(m_ConnectFallback, std::nullopt);
        // The first request is closed before the second is sent, so only one connect is in the
        // list and IsConnecting judges the new one. The channel takes over the new address and tag
        // before sendConnect, which builds its request from them.
        record->SetFinished(true);
        CommandsInProgressRemove(invokeId);
        m_PollingAddress = next.pollingAddress;
        m_Tag = next.tag;
        std::string nextId;
        if (sendConnect(set, nextId))
            return;
        // The frame did not accept the second request. Its record is removed, and the attempt goes
        // on below as a failed connect.
        CommandsInProgressRemove(nextId);
        errorText = kConnectRequestFailed;
    }
    if (errorText != 0) {
        SetEmulate(true);
        bool show = true;
        if (!response.empty()) {
            // While recovering, a failed attempt is no news to the user.
            show = !m_isInRecoverConnection;
        } else {
            // The frame could not even take the request: trying again would fail alike.
            m_DisconnectRequested = true;
            SetIsInRecoverConnection(false);
        }
        if (show)
            showConnectMessage(errorText);
        m_LastResult = kChannelNoDevice;
        SetCheckConnectionState(ccsNoDevice);
        // Comes last because it runs the whole way down to "not connected", and recoverDecision is
        // taken on that way. For an empty response the flag set above makes that decision false,
        // so no timer starts.
        RequestOnlineState(DTMOnlineStateNoDevice);
    } else if (read.communicationReference) {
        // A response read only in part makes no connection beyond what was read; the connect
        // then ends through IsConnecting.
        if (read.tag)
            m_Tag = *read.tag;
        m_CommunicationReference = *read.communicationReference;
        SetEmulate(false);
        if (read.longAddress)
            m_LongAddress = *read.longAddress;
        if (read.complete && read.pollingAddress) {
            m_PollingAddress = *read.pollingAddress;
            // An error in the steps after the connect is traced and not passed on, so the record
            // is still closed below and nobody waits for it.
            trapErrors([&] { AfterConnect(); },
                       [&](const ComError& error) {
                           traceText(-1, "AfterConnect: " + error.description());
                       });
        }
    }
    record->SetFinished(true);
    CommandsInProgressRemove(invokeId);
}

// Prepares the data set for a new connection, then asks for the check. The order matters: during a
// recovery the last request reads from the device at once, and invalidating afterwards would throw
// away the values just read.
void CDDCommWrapper::AfterConnect() {
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    bool refresh = true;
    // Missing, or never stored (then its default applies): refresh.
    if (db)
        ignoreErrors([&] {
            if (!db->ReadObject(variableRef(kRefreshOnConnect)))
                return;
            if (const auto setting = hostSetting(variableRef(kRefreshOnConnect)))
                refresh = setting->toInt32() == 1;
        });
    if (refresh)
        InvalidateOnlineValues(false);
    if (db)
        for (const auto name : {"__TSY__DynAvailTime", "__TSY__StaticAvailTime"}) {
            const auto reference = variableRef(name);
            const auto value = kernelValue(reference);
            if (!value)
                continue;
            // A stored 30 is written as -1 and then as 30 again. A stored -1 needs only the first
            // write.
            const auto seconds = value->toInt32();
            // Written twice so that every holder of the time takes it up anew.
            db->WriteValue(reference, Variant(std::int32_t{-1}));
            if (seconds != -1)
                db->WriteValue(reference, Variant(seconds));
        }
    RequestOnlineState(DTMOnlineStateCheckConnection);
}

void CDDCommWrapper::InvalidateOnlineValues(bool available) {
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (!db)
        return;
    // Only the library's own data set can list its variables, which is needed to spare the local
    // ones. Any other implementation gets a single call without a reference.
    const auto own = std::dynamic_pointer_cast<CDDWorkerDB>(db);
    if (!own) {
        db->SetVariableAvailable(std::nullopt, false);
        return;
    }
    for (const auto& reference :
         own->GetItemsOfKind(static_cast<std::int32_t>(DDObjectKind::Variable))) {
        if (available) {
            own->SetVariableAvailable(reference, true);
            continue;
        }
        // A variable whose class cannot be read counts as a device value and is invalidated: a
        // needless read costs less than showing an outdated value as current.
        bool local = false;
        ignoreErrors([&] {
            if (const auto entry = own->ReadObject(reference))
                local = entry->MakeVariable().IsClass(platform::hart::DDVariableClass::Local);
        });
        // Values the device does not hold stay as they are.
        if (!local)
            own->SetVariableAvailable(reference, false);
    }
}

// More than a query: if no connect is open but the check state still says "connecting", the
// attempt is ended here. That covers a connect that timed out as well as a response that was read
// only in part. A timed-out record no longer counts as pending even though it is still in the
// list.
bool CDDCommWrapper::IsConnecting() {
    bool pending = false;
    std::string last;
    for (const auto& record : m_CommandsInProgress) {
        if (!record)
            continue;
        last = record->InvokeID();
        if (record->Kind() == CCommunicationObject::kConnect && !record->TimedOut())
            pending = true;
    }
    if (!pending && m_CheckConnectionState == ccsConnecting) {
        // Changed first, so that a further call during the following state change does not end the
        // same attempt a second time.
        SetCheckConnectionState(ccsNotActive);
        m_LastResult = kChannelNoDevice;
        if (!last.empty())
            CommandsInProgressRemove(last);
        RequestOnlineState(DTMOnlineStateNoDevice);
    }
    return pending;
}

// Runs the requested identity check as a side effect of GetAddressInformation and learns its
// result from m_Emulate, because a refused check switches the channel back to emulation.
// "Connected" is requested only if the channel is still on the device afterwards. The return value
// tells the caller whether reads go to the device.
bool CDDCommWrapper::CheckConnection() {
    // The check's own reads pass through here: they must not start the check once more.
    if (m_CheckConnectionState == ccsCheckRequest && !m_Emulate && !m_AddressCheckRunning) {
        std::int32_t address = 0;
        std::string tag;
        std::string longAddress;
        GetAddressInformation(address, tag, longAddress);
        if (!m_Emulate)
            RequestOnlineState(DTMOnlineStateConnected);
    }
    return !m_Emulate;
}

// ---------------------------------------------------------------------------------------------
// Disconnect

bool CDDCommWrapper::DisConnect() {
    // Both flags are set before the states change. They keep the recover timer off when "not
    // connected" is reached, and m_DisconnectRequested also makes PrepareDisconnectRequest let
    // running commands finish instead of cutting them off.
    SetIsInRecoverConnection(false);
    m_DisconnectRequested = true;
    return DisConnectInternal();
}

// Unlike DisConnect, this leaves the recover flags as they are, so a recovery in progress can go
// on afterwards.
bool CDDCommWrapper::DisConnectInternal() {
    return disconnectPair();
}

// Saves the device's communication settings and empties the command list before the connection
// ends. Each path returns true, even when there is no connection: disconnectPair must go on to
// "disconnecting", from where the channel reaches "not connected".
bool CDDCommWrapper::PrepareDisconnectRequest() {
    // In emulator mode 1 no frame connection was made and the reference stays empty, yet the
    // channel counts as connected and must go through the same steps.
    const bool connected = !m_CommunicationReference.empty() || m_EmulatorMode == 1;
    const auto set = m_ComponentModel.lock();
    if (!connected || !m_FdtCommunication) {
        SetEmulate(true);
        return true;
    }
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (m_LastResult == kChannelNoDevice) {
        // Whatever the data set shows came from a device that is gone.
        if (db)
            db->SetVariableAvailable(std::nullopt, false);
    } else if (!m_CommunicationReference.empty() && m_CheckConnectionState != ccsCheckRequest &&
               !m_Emulate) {
        // Copied only while the device is still in use and its identity check is no longer
        // outstanding. Settings of a device that has not been checked must not reach the offline
        // data set.
        CopyCommunicationMenu(false);
    }
    // Waiting makes sense only for a requested disconnect from a device that still answers. After
    // "no device" or a cancel, or when the channel itself ends the connection, the commands are
    // ended at once.
    if (!m_CommandsInProgress.empty()) {
        if (m_LastResult != kChannelNoDevice && m_LastResult != kChannelCancelled &&
            m_DisconnectRequested)
            waitForCommandsInProgress();
        else
            endCommandsInProgress(true);
    }
    return true;
}

void CDDCommWrapper::waitForCommandsInProgress() {
    traceText(0, "Enter loop to finish pending transactions");
    // Each command ends by its answer or its time-out; the limit covers one that never gets
    // either, so that a user's disconnect always ends.
    const auto allFinished = [&] {
        // The predicate does more than test: on each call it releases the lock of every record
        // already finished, so locks do not stay held until the slowest command is done. An empty
        // list counts as finished.
        bool finished = true;
        for (const auto& record : m_CommandsInProgress) {
            if (!record)
                continue;
            if (record->Finished())
                record->SetLockObject(nullptr);
            else
                finished = false;
        }
        return finished;
    };
    // The wait runs its own event loop, so that replies and time-outs can still come in on this
    // thread. The limit is the exchange time-out plus two sweep intervals, which gives the sweep
    // room to notice a time-out first: 10000 ms with a sweep of 500 ms would give 11000 ms. After
    // that, the rest is ended by force.
    clsEventDispatcher loop;
    if (!loop.waitUntil(allFinished, kLifeSignalPause,
                        std::chrono::milliseconds(m_SyncTimeout) +
                            std::chrono::milliseconds(2 * kSweepIntervalMs),
                        [&] { lifeSignal(kLifeSignalWaitingForCommand); })) {
        traceText(-1, "Pending transactions did not finish in time: ended");
        endCommandsInProgress(true);
    }
    traceText(0, "Enter loop to finish pending transactions");
}

// Carries the variables of the communication menu between the two data sets: to the online one
// before a connect, back to the offline one before a disconnect. It needs both data sets and does
// nothing if one is missing.
void CDDCommWrapper::CopyCommunicationMenu(bool toOnline) {
    const auto provider = m_ModelProvider.lock();
    if (!provider)
        return;
    std::shared_ptr<IDDComponents> online = provider->OnlineComponentsObject();
    std::shared_ptr<IDDComponents> offline = provider->OfflineComponentsObject();
    const auto source = toOnline ? offline : online;
    const auto target = toOnline ? online : offline;
    if (!source || !target)
        return;
    const auto sourceDb = source->DDWorkerDB();
    const auto targetDb = target->DDWorkerDB();
    if (!sourceDb || !targetDb)
        return;
    // The bus category is carried over separately, and only towards the online data set, because
    // sendConnect asks the frame for a connection on the bus that data set names.
    if (toOnline)
        ignoreErrors([&] {
            if (const auto entry = sourceDb->ReadObject(variableRef("__TSY__BUSCATEGORY")))
                targetDb->WriteObject(*entry);
        });
    std::optional<platform::hart::DDMenu> menu;
    ignoreErrors([&] {
        // The menu comes from the target's kernel. If it cannot be read, no variable is copied.
        if (const auto kernel = target->DDKernel())
            menu = kernel->GetMenu(DDObjectRef(m_CommunicationMenu, DDObjectKind::Menu));
    });
    if (!menu)
        return;
    const auto sourceGuard = source->DDKernelExtension();
    const auto sourceGui = source->DDGUI();
    const auto targetGui = target->DDGUI();
    for (const auto& item : menu->Items()) {
        const auto& reference = item.Reference();
        if (reference.Kind() != DDObjectKind::Variable)
            continue;
        // Errors are caught for each item, so one variable that cannot be read or written does not
        // keep the others from being copied.
        ignoreErrors([&] {
            std::optional<DDVariable> variable;
            if (sourceGuard)
                variable = sourceGuard->ReadVariable(reference);
            if (!variable)
                return;
            // An address or tag the user changed in the data set is not the device's yet: the
            // device is still found by what it holds today, and the change keeps its mark for the
            // download that writes it. Neither copy may overwrite it.
            if (toOnline && variable->ToBeWritten())
                return;
            if (!toOnline)
                if (const auto pending = targetDb->ReadObject(reference);
                    pending && pending->ObjectDefinition().Kind() == DDObjectKind::Variable &&
                    pending->MakeVariable().ToBeWritten())
                    return;
            // The mark is cleared in the source as well as in the copy, since both are then meant
            // to hold the same settled value. Values with a pending change have already left above
            // and keep their mark.
            variable->SetToBeWritten(false);
            const platform::hart::WorkerDBEntry entry(*variable);
            sourceDb->WriteObject(entry);
            if (sourceGui)
                sourceGui->ShowObject(entry);
            // Towards the online side, a value that can be read from the device is only a starting
            // value. It is marked unavailable so that it is not taken for one the device has
            // reported. The source entry was written before this and is not meant to carry that
            // mark.
            const bool local = variable->IsClass(platform::hart::DDVariableClass::Local);
            if (toOnline && variable->HasHandling(platform::hart::DDHandling::Read) && !local)
                variable->SetAvailable(false);
            // The offline data set keeps its own local settings.
            if (local && !toOnline)
                return;
            targetDb->WriteObject(platform::hart::WorkerDBEntry(*variable));
            if (targetGui)
                if (const auto shown = targetDb->ReadObject(reference))
                    targetGui->ShowObject(*shown);
        });
    }
}

// Called on entry into "disconnecting". Without a connection or a frame channel there is nobody to
// ask, so the channel goes straight on to "not connected" and reports success.
bool CDDCommWrapper::SendDisconnectRequest() {
    const bool connected = !m_CommunicationReference.empty() || m_EmulatorMode == 1;
    if (!connected || !m_FdtCommunication) {
        RequestOnlineState(DTMOnlineStateNotConnected);
        return true;
    }
    const auto invokeId = newInvokeId();
    const auto request = HartDocuments::BuildDisconnectRequest(m_CommunicationReference);
    auto record = std::make_shared<CCommunicationObject>();
    record->InitializeSync(m_ComponentModel.lock(), invokeId, CCommunicationObject::kDisconnect, -1,
                           std::nullopt);
    record->SetComParent(shared_from_this());
    // As with a connect, the record is listed before the request: the answer may come within the
    // call and is accepted only if its invoke id is found.
    m_CommandsInProgress.add(record, invokeId);
    // Set before the request goes out, so the channel no longer counts as being on the device
    // while the connection is being closed. OnDisconnectResponse takes it back if the disconnect
    // fails.
    SetEmulate(true);
    if (m_EmulatorMode == 1) {
        // The emulator answers itself. The text only has to be non-empty, since an empty response
        // stands for a failed disconnect.
        ignoreErrors([&] { OnDisconnectResponse(invokeId, "EmulateOnly"); });
        return true;
    }
    bool accepted = false;
    trapErrors([&] { accepted = m_FdtCommunication->DisconnectRequest(invokeId, request); },
               [&](const ComError& error) {
                   traceText(-1, "DisconnectRequest " + invokeId + ": " + error.description());
               });
    if (!accepted)
        // The frame kept the connection: the channel goes back to it rather than waiting in
        // "disconnecting" for an answer that will not come.
        OnDisconnectResponse(invokeId, "");
    return accepted;
}

void CDDCommWrapper::OnDisconnectResponse(const std::string& invokeId,
                                          const std::string& response) {
    const auto set = m_ComponentModel.lock();
    const auto gui = set ? set->DDGUI() : nullptr;
    // As in OnConnectResponse, an answer without a matching record is only reported. It must not
    // clear the data of a connection made in the meantime.
    RecordPtr record;
    if (const auto* found = m_CommandsInProgress.find(invokeId))
        record = *found;
    if (!record) {
        if (gui)
            ignoreErrors([&] {
                gui->EvaluationError(LanguageText(LoadResourceText(kUnrequestedDisconnect)) +
                                     invokeId + "\r\n" + response);
            });
        return;
    }
    // An empty response is the sign of failure; SendDisconnectRequest passes one itself when the
    // frame refuses. The connection data is cleared only on success, because a channel that stays
    // connected still needs its communication reference. The polling address is kept in both
    // cases.
    const bool failed = response.empty();
    if (!failed) {
        m_LongAddress.clear();
        m_CommunicationReference.clear();
        m_Tag.clear();
    }
    // This also marks the disconnect's own record as finished and takes it out of the list; the
    // local pointer keeps it usable below. Locks are left alone here.
    endCommandsInProgress(false);
    CommandsInProgressRemove(invokeId);
    std::int32_t target = DTMOnlineStateNotConnected;
    if (!failed) {
        setDtmState(kDtmStateCommunicationSet);
    } else {
        if (gui)
            ignoreErrors([&] {
                gui->EvaluationError(LanguageText(LoadResourceText(kDisconnectRequestFailed)) +
                                     invokeId + "\r\n" + response);
            });
        // The connection was not ended: the channel is connected again, with its connection
        // data, or "connected" would be shown for a channel that cannot talk to the device.
        if (!m_CommunicationReference.empty() || m_EmulatorMode == 1) {
            SetEmulate(false);
            target = DTMOnlineStateConnected;
        } else {
            setDtmState(kDtmStateCommunicationSet);
        }
    }
    // Emulation and connection data must be settled before this request. It wakes the job engine
    // and calls the listener, and from "disconnecting" it can start the recover timer.
    RequestOnlineState(target);
    m_CommunicationAborted = false;
    ignoreErrors([&] { record->ResponseData().setBytes({response.begin(), response.end()}); });
    record->SetFinished(true);
}

// ---------------------------------------------------------------------------------------------
// Recovery and abort

void CDDCommWrapper::SetIsInRecoverConnection(bool value) {
    m_isInRecoverConnection = value;
}

void CDDCommWrapper::Decrement() {
    // Stops at 0, where recoverDecision allows no further attempt. A negative count is not
    // touched.
    if (m_ReconnectRetryCounter > 0)
        --m_ReconnectRetryCounter;
}

void CDDCommWrapper::InitializeReconnectRetryCounter() {
    m_ReconnectRetryCounter = GetReconnectRetryCount();
}

std::int16_t CDDCommWrapper::GetReconnectRetryCount() {
    // Without a stored number the default stands, not 0, which would switch the automatic
    // reconnect off.
    std::int16_t count = kDefaultReconnectRetries;
    // A setting that cannot be converted leaves the default in place, just like a missing one.
    if (const auto setting = hostSetting(variableRef(kReconnectRetryNo)))
        ignoreErrors([&] { count = setting->toInt16(); });
    return count;
}

// One tick of the recovery: it makes at most one attempt and uses up one retry. The guard keeps a
// further tick from starting a second attempt if events are handled while a state change is still
// running.
void CDDCommWrapper::m_connectRecoverEvents_TimerEvent() {
    if (m_InRecoverTimerEvent)
        return;
    m_InRecoverTimerEvent = true;
    ScopeExit reset([&] { m_InRecoverTimerEvent = false; });
    // Keeps the channel alive to the end of the event, as a state change may let its last holder
    // go.
    const auto self = weak_from_this().lock();
    const auto state = GetOnlineState();
    if (m_isInRecoverConnection && state == DTMOnlineStateNotConnected && !m_DisconnectRequested) {
        // Stopped before the request, not after it. An attempt that fails at once passes through
        // "not connected" and starts the timer again, and a later stop would cancel the next
        // attempt.
        m_connectRecoverEvents.Stop();
        m_RecoverTimerRunning = false;
        RequestOnlineState(DTMOnlineStateConnecting);
        // A count of 3 goes to 2, 1 and 0 with the attempts. A failure that arrives when the count
        // is 0 makes recoverDecision false, and the recovery ends.
        if (m_ReconnectRetryCounter > 0)
            Decrement();
    } else if (state == DTMOnlineStateConnected || state == DTMOnlineStateNoConnection) {
        // Nothing left to recover; in any other state the timer looks again next time.
        m_connectRecoverEvents.Stop();
        m_RecoverTimerRunning = false;
    }
}

// The frame reports that the connection is gone. Emulation is switched on and the reference
// cleared first, so that nothing called below still sees a usable connection. The channel then
// goes to "not connected" directly, without a disconnect request that nobody could answer.
void CDDCommWrapper::OnAbort(const std::string&) {
    const auto self = weak_from_this().lock();
    SetEmulate(true);
    m_CommunicationReference.clear();
    m_CommunicationAborted = true;
    if (const auto business = businessObject())
        business->AbortOnlineJobs();
    // No answer will come for anything in progress: a caller still waiting must not take the
    // reply items it has for an answer.
    ignoreErrors([&] { noReply(kChannelNoDevice); });
    endCommandsInProgress(false);
    ignoreErrors([&] {
        const auto provider = m_ModelProvider.lock();
        if (!provider)
            return;
        const auto events =
            std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
        if (events)
            events->OnErrorMessage(provider->systemTag(),
                                   LanguageText(LoadResourceText(idErrCommunicationAborted)));
    });
    // Must be decided before "not connected" is requested, because that entry starts the recover
    // timer only if the flag is set. After a disconnect by the user the result is false.
    SetIsInRecoverConnection(recoverDecision());
    SetEmulate(true);
    setDtmState(kDtmStateCommunicationSet);
    SetCheckConnectionState(ccsNoDevice);
    RequestOnlineState(DTMOnlineStateNotConnected);
}

// ---------------------------------------------------------------------------------------------
// Addresses and the identity check

bool CDDCommWrapper::busCategoryIsIpc() {
    const auto set = m_ComponentModel.lock();
    // Without a data set the answer is false, and the tag is handled as on any other bus.
    return set && GetBusCategory(*set) == platform::fdt::kProtocolIdIpc;
}

// Works in two ways. While emulating, the members are refreshed from the data set. On a device the
// same call reads address and tag through the kernel and, if a check has been requested, compares
// the device's identity first. An error on the device path is traced, and the caller still gets
// whatever the members hold.
void CDDCommWrapper::GetAddressInformation(std::int32_t& PollingAddress, std::string& Tag,
                                           std::string& LongAddress) {
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    // The caller's variables are filled only here, so after a refused identity check they keep
    // what they held before.
    const auto writeOutputs = [&] {
        PollingAddress = m_PollingAddress;
        Tag = m_Tag;
        LongAddress = m_LongAddress;
    };

    ignoreErrors([&] {
        const auto provider = m_ModelProvider.lock();
        if (!provider || !m_Emulate)
            return;
        // The offline settings are taken over only if this object is the channel of the online
        // data set. Another channel must not overwrite the online values.
        const auto online = provider->OnlineComponentsObject();
        if (online &&
            online->HARTComm().get() == static_cast<platform::hart::IDDCommWrapper*>(this))
            CopyCommunicationMenu(true);
    });

    // Starts as true, so a missing channel or an error while asking leads to the data set's values
    // and not to an attempt to reach a device.
    bool emulating = true;
    if (set)
        ignoreErrors([&] {
            if (const auto channel = set->HARTComm())
                emulating = channel->Emulate();
        });
    if (emulating) {
        // The data set's values: the channel has no device to ask.
        if (db && m_PollingAddressRef)
            ignoreErrors([&] {
                if (const auto entry = db->ReadObject(*m_PollingAddressRef))
                    m_PollingAddress = entry->MakeVariable().Value().toInt32();
                db->SetVariableAvailable(*m_PollingAddressRef, true);
            });
        if (db && m_TagRef)
            ignoreErrors([&] {
                const auto read = [&] {
                    if (const auto entry = db->ReadObject(*m_TagRef))
                        m_Tag = entry->MakeVariable().Value().toString();
                };
                read();
                // An empty tag is replaced by blanks. The write could count as a user's change, so
                // the mark is cleared: otherwise the blanks would be treated as a tag still to be
                // written to the device. The second read brings the new text into m_Tag.
                if (m_Tag.empty()) {
                    db->WriteValue(*m_TagRef, Variant("        "));
                    db->SetVariableToBeWritten(*m_TagRef, false);
                    read();
                }
            });
        writeOutputs();
        return;
    }

    bool refused = false;
    // Set while the kernel reads below, because those reads come back through CheckConnection. The
    // scope guard clears it on every way out, including an error.
    m_AddressCheckRunning = true;
    ScopeExit reset([&] { m_AddressCheckRunning = false; });
    trapErrors(
        [&] {
            const auto kernel = this->kernel();
            if (!kernel)
                missing("the kernel");
            if (m_PollingAddressRef) {
                auto variable = kernel->ReadVariable(*m_PollingAddressRef);
                if (!variable)
                    missing("the polling address");
                // The address is known from the connection itself. Marking it available in the
                // data set spares later readers from asking the device for it.
                if (!variable->Available()) {
                    variable->SetAvailable(true);
                    const platform::hart::WorkerDBEntry entry(*variable);
                    if (db)
                        db->WriteObject(entry);
                    if (const auto gui = set->DDGUI())
                        gui->ShowObject(entry);
                }
                m_PollingAddress = variable->Value().toInt32();
            }
            // The gate for the identity check: it opens only if a check was requested, so ordinary
            // calls go straight on to the tag.
            if (SetCheckConnectionState(ccsCheckInProgress)) {
                // An emulated device has no identity to compare, so each emulator mode other than
                // 0 counts as checked.
                if (m_EmulatorMode != 0) {
                    SetCheckConnectionState(ccsChecked);
                    SetEmulate(false);
                    m_LastResult = kChannelSuccess;
                } else if (checkIdentity() == IdentityCheck::Refused) {
                    refused = true;
                    return;
                }
            }
            // On this bus the tag comes from the kernel's value and is not requested from the
            // device. It is cleared first, so a missing value gives an empty tag and not the
            // previous one. On other buses the tag is read from the device, unless the channel has
            // gone back to emulation.
            if (busCategoryIsIpc()) {
                m_Tag.clear();
                if (m_TagRef)
                    if (const auto value = kernelValue(*m_TagRef))
                        m_Tag = value->toString();
            } else if (!m_Emulate && m_TagRef) {
                m_Tag = ReadDeviceTag().toString();
            }
        },
        [&](const ComError& error) {
            traceText(-1, "GetAddressInformation: " + error.description());
        });
    if (!refused)
        writeOutputs();
}

// Executes command 0 and compares the listed reply fields with the values the device description
// allows. There are three ends: passed, "no device" if communication failed, and "wrong device" if
// a field does not fit. The difference matters, as only "no device" can lead to an automatic
// reconnect.
CDDCommWrapper::IdentityCheck CDDCommWrapper::checkIdentity() {
    const auto kernel = this->kernel();
    auto command = FindCommand(0, "read_unique_identifier");
    if (!kernel || !command)
        missing("command 0");
    {
        // Marks only the time of the command itself; the field reads further down run without the
        // flag.
        m_IdentityReadRunning = true;
        ScopeExit reset([&] { m_IdentityReadRunning = false; });
        kernel->ExecuteCommand(*command, 0);
    }
    if (m_LastResult == kChannelNoDevice || m_LastResult == kChannelNoResponse) {
        // No answer to compare: the DD's own values would pass for the device's.
        if (m_CheckConnectionState == ccsCheckInProgress)
            RequestOnlineState(DTMOnlineStateNoDevice);
        return IdentityCheck::Refused;
    }

    std::string message;
    bool mismatch = false;
    const auto* transaction = command->Transactions().First();
    const auto& items = transaction ? transaction->ReplyItems() : platform::hart::DDDataItemList{};
    // Items count from 1. The first two are passed over: in a HART reply they are the response
    // code and the device status, not identity data.
    for (std::int32_t i = 3; i <= items.Count(); ++i) {
        const auto& item = items.Item(i);
        if (item.Kind() != DDDataItemKind::Reference || !item.Reference() ||
            !isIdentityField(item.Reference()->Name()))
            continue;
        bool failed = false;
        bool lost = false;
        trapErrors(
            [&] {
                const auto variable = kernel->ReadVariable(*item.Reference());
                if (!variable)
                    missing(item.Reference()->Name().c_str());
                // Tested as a bit, so 0x82 means a lost exchange, while 0x02 is an error on a
                // value that was received and counts as a mismatch. A lost field says nothing
                // about which device is there, so it must not lead to "wrong device".
                if (variable->ErrorCode() & kCommunicationErrorBit) {
                    lost = true;
                    return;
                }
                const auto allowed = FormatAllowedValues(*variable);
                const auto label = LanguageText(variable->Label());
                const auto device = FormatDeviceValue(*variable);
                std::string lines;
                lines.append(kLineBreak).append("\t").append(label).append(":");
                lines.append(kLineBreak).append("\t\tDEVICE: ").append(device);
                // Without allowed values there is nothing to compare with. The field appears in
                // the message for information but cannot refuse the device.
                if (allowed.empty()) {
                    message += lines;
                    return;
                }
                lines.append(kLineBreak).append("\t\tEXPECTED: ").append(allowed);
                message += lines;
                // A field fails on any error code or if its value is not allowed; a variable that
                // reports being in recursion is let through without a valid check.
                failed =
                    variable->ErrorCode() != 0 ||
                    !(variable->CheckValue(variable->Value(), true) || variable->InRecursion());
            },
            [&](const ComError&) {
                // A field that could not be evaluated counts as a mismatch, so an error cannot let
                // an unknown device pass.
                message.append(kLineBreak).append("\tUnknown Error");
                failed = true;
            });
        if (lost) {
            RequestOnlineState(DTMOnlineStateNoDevice);
            return IdentityCheck::Refused;
        }
        if (failed) {
            // The loop goes on after a mismatch, so the user sees all compared fields at once,
            // with the failing ones marked.
            mismatch = true;
            message += " [!]";
        }
    }

    if (!mismatch) {
        SetCheckConnectionState(ccsChecked);
        SetEmulate(false);
        return IdentityCheck::Passed;
    }
    // A refused device is never used, whatever the disconnect that follows leaves behind.
    SetCheckConnectionState(ccsWrongDevice);
    SetEmulate(true);
    const auto set = m_ComponentModel.lock();
    if (const auto gui = set ? set->DDGUI() : nullptr) {
        std::int32_t displayId = 0;
        gui->ShowUserMessage(displayId, kMessageIconCritical, LoadResourceText(idErrNoConnection),
                             LanguageText(LoadResourceText(kWrongDeviceText)) + message, "", -1,
                             nullptr);
        if (displayId > 0)
            gui->HideUserMessage(displayId);
    }
    // Comes last because it closes the connection at once. It is accepted only while the online
    // state is still "check connection".
    RequestOnlineState(DTMOnlineStateWrongDevice);
    return IdentityCheck::Refused;
}

// Builds the text of allowed values for the message, and checkIdentity also reads its result as a
// rule: an empty text means the field has no limits and is not judged.
std::string CDDCommWrapper::FormatAllowedValues(const DDVariable& variable) {
    const auto& type = variable.TypeInfo();
    const auto code = static_cast<std::int32_t>(type.TypeCode());
    // Types outside codes 0 to 4 are not described by an enumeration or ranges here, so the
    // value's own text is returned.
    if (code < 0 || code > 4)
        return variable.Value().toString();
    std::string text;
    const auto separate = [&] {
        if (!text.empty())
            text += ", ";
    };
    // Each entry is given as number and description, for example "1 (First), 2 (Second)". An
    // enumeration without a list gives an empty text.
    if (code == platform::hart::ddvTEnumerated) {
        if (const auto& list = type.EnumList())
            for (const auto& entry : *list) {
                separate();
                text +=
                    std::to_string(entry.Value()) + " (" + LanguageText(entry.Description()) + ")";
            }
        return text;
    }
    trapErrors(
        [&] {
            // The upper bound is itself a valid index, hence the "less or equal". Ranges of 1 to 3
            // and 5 to 7 give "1..3, 5..7". A range without either limit adds nothing, and an
            // error discards the whole text, so that no incomplete list is shown.
            for (std::int32_t i = 0; i <= type.RangeUpperBound(); ++i) {
                const auto lower = type.MinValue(i);
                const auto upper = type.MaxValue(i);
                const bool hasLower = !lower.isNull() && !lower.isEmpty();
                const bool hasUpper = !upper.isNull() && !upper.isEmpty();
                if (hasLower && hasUpper) {
                    separate();
                    text += lower.toString() + ".." + upper.toString();
                } else if (hasUpper) {
                    separate();
                    text += upper.toString() + "<";
                } else if (hasLower) {
                    separate();
                    text += ">" + lower.toString();
                }
            }
        },
        [&](const ComError&) { text.clear(); });
    return text;
}

// A valid enumerated value is shown as number and text, so that it can be compared with the
// allowed values above. A number that is not in the enumeration, and any other type, is shown by
// its display text alone.
std::string CDDCommWrapper::FormatDeviceValue(const DDVariable& variable) {
    const auto display = LanguageText(VariableDisplayText(variable));
    if (variable.TypeInfo().TypeCode() == platform::hart::ddvTEnumerated &&
        variable.CheckValue(variable.Value(), true))
        return variable.Value().toString() + " (" + display + ")";
    return display;
}

// Prefers a tag that is already available and asks the device only if there is none. The command's
// reply fills the variable, which is then read through the kernel. If all of that fails, the
// result is an empty value and not an error.
Variant CDDCommWrapper::ReadDeviceTag() {
    const auto kernel = this->kernel();
    if (!kernel || !m_TagRef)
        return Variant();
    if (const auto variable = kernel->GetVariable(*m_TagRef); variable && variable->Available())
        return variable->Value();
    ignoreErrors([&] {
        // The long tag is the default, also when there are no parameters or the setting cannot be
        // read. Command 20 fetches it; command 13 fetches the short one.
        bool longTag = true;
        ignoreErrors([&] { longTag = !m_Params || m_Params->PrmUseLongTag(); });
        auto command = longTag ? FindCommand(20, "read_long_tag")
                               : FindCommand(13, "read_tag_descriptor_date");
        if (command) {
            // Runs the command's first transaction by its own number, since numbering need not
            // start at 0; 0 is used only if the command lists none.
            const auto* first = command->Transactions().First();
            kernel->ExecuteCommand(*command, first ? first->Number() : std::int16_t{0});
        }
    });
    Variant value;
    ignoreErrors([&] {
        if (const auto variable = kernel->ReadVariable(*m_TagRef))
            value = variable->Value();
    });
    return value;
}

// Sets where the channel looks for the device and brings the data set into line. The long address
// is not taken from the caller: it comes with the connect response.
void CDDCommWrapper::SetAddressInformation(std::int32_t PollingAddress, const std::string& Tag,
                                           const std::string&) {
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    // The channel's address is where it finds the device: whoever gave the variables their
    // values still did, however the text is filled.
    const auto take = [&](const DDObjectRef& reference, const Variant& value) {
        // Read before the write, because the write may change who counts as the giver of the
        // value; the earlier giver is then put back.
        const auto before = db->ReadObject(reference);
        db->WriteValue(reference, value);
        // This value describes the device as it is, so it must not count as a pending change.
        // pendingLocation and CopyCommunicationMenu both go by that mark.
        db->SetVariableToBeWritten(reference, false);
        if (!before || before->ObjectDefinition().Kind() != DDObjectKind::Variable)
            return;
        if (auto after = db->ReadObject(reference);
            after && after->MakeVariable().Giver() != before->MakeVariable().Giver()) {
            after->MakeVariable().SetGiver(before->MakeVariable().Giver());
            db->WriteObject(*after);
        }
    };
    m_PollingAddress = PollingAddress;
    if (db && m_PollingAddressRef)
        take(*m_PollingAddressRef, Variant(PollingAddress));
    m_Tag = Tag;
    if (db && m_TagRef)
        take(*m_TagRef, Variant(Tag));
    // The results are dropped. The call lets the members follow what the data set or the device
    // now gives, including the replacement of an empty tag.
    std::int32_t address = 0;
    std::string tag;
    std::string longAddress;
    GetAddressInformation(address, tag, longAddress);
}

} // namespace lib
