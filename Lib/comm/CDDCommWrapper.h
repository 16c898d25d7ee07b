#pragma once

#include "Lib/comm/CommandChannel.h"
#include "Lib/comm/HartDocuments.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/comm/SchedulerClient.h"
#include "Lib/common/PlatformNames.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/Collection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDCommWrapper.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform::emul {
class CommunicationData;
class EmulatorEngine;
} // namespace platform::emul

namespace platform::hart {
class DDCommand;
class DDVariable;
class IDDKernel;
} // namespace platform::hart

namespace lib {

class BusinessObjectLink;
class CCommunicationObject;
class CDDCommEmulCallBack;
class CPlinthParams;
class IKernelAuditTrail;
class ISDKManagerLink;
class clsFDTComm;

/// The command channel of a component set: carries the kernel's HART commands to the device and
/// their replies back.
///
/// A synchronous command (ExecuteCommand) waits in a nested message loop until its response has
/// been processed and is repeated after a time-out, a busy answer or a lost device; an
/// asynchronous one (AsyncExecuteCommand) ends later through the kernel's AsyncExecuteCommandEnd.
/// Each exchange is a CCommunicationObject kept under its invoke id while it is in progress. On
/// the online set the frame's channel is wrapped in a transaction scheduler (clsFDTComm), whose
/// answers come back through IFdtCommunicationEvents, are queued and processed one per signal of
/// the channel's asynchronizer, whose timer also sweeps the exchanges for time-outs every 2 s.
/// Every exchange ends: a refused send, a failure in the response path and a time-out finish it
/// with a failure result, so the number of commands in progress always returns to 0.
///
/// The connection to the device is a state machine over the online state kept in the data set
/// ("__TSY__DTMOnlineState": 1 not connected, 20 connecting, 21 checking, 100 connected, 2 no
/// device, 3 wrong device, 10/11 disconnecting, 0 no frame channel): every change goes through
/// RequestOnlineState, whose entry actions send the connect and disconnect requests, run the
/// identity check with command 0 and, when a device is lost, reconnect every 5000 ms while
/// attempts are left. A device is used only after it passed the identity check.
///
/// With the outside HART communication emulator configured, the emulator answers every exchange
/// in the device's place (mode 1, with the dynamic reply values simulated) or is handed every
/// exchange the device has answered (modes above 1); its answers come back through the
/// CDDCommEmulCallBack the channel made and are taken over at a signal like frame responses.
/// In audit mode 2 every changed request value of a completed transaction is reported to the
/// instance's audit trail, with the last value sent or received as the old value.
///
/// The component set owns the channel (created by ProgID) and detaches it before it goes; the
/// channel holds the set, the business object and the frame's container weakly, and owns the
/// scheduler while the frame's channel is set. Everything runs on the frame's thread.
class CDDCommWrapper : public platform::hart::IDDCommWrapper,
                       public IFDTCommWrapper,
                       public SchedulerClient,
                       public CommandChannel,
                       public std::enable_shared_from_this<CDDCommWrapper> {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CDDCommWrapper";
    static constexpr std::string_view IID_IDDCommWrapper = "{F5CEAED4-6EB5-417C-B659-1F42751633A5}";

    static constexpr std::string_view kLastCommunicationStatus = "__TSY__LASTCOMMUNICATIONSTATUS";
    static constexpr std::string_view kOnlineMode = "__TSY__OnlineMode";
    static constexpr std::string_view kRetryNo = "__TSY__RETRYNO";
    static constexpr std::string_view kDefaultCommunicationMenu = "__TSY__connection_menu";
    static constexpr std::string_view kDTMOnlineState = "__TSY__DTMOnlineState";
    static constexpr std::string_view kReconnectRetryNo =
        "__TSY__TSYsingleStorage_RECONNECTRETRYNO";
    static constexpr std::string_view kRefreshOnConnect = "__TSY__RefreshOnConnect";
    /// Text of the reply variables of a request the scheduler did not take.
    static constexpr std::string_view kNotSentText =
        "Communication DTM Return FALSE on the call TransactionRequest";
    /// Interval of the time-out sweep.
    static constexpr std::int32_t kSweepIntervalMs = 2000;
    /// The longest pause of a synchronous wait between two life signals to the views.
    static constexpr std::chrono::milliseconds kLifeSignalPause{10};
    /// Delay between a lost connection's disconnect and the next automatic connect.
    static constexpr std::int32_t kReconnectIntervalMs = 5000;
    /// Reconnect attempts when the data set names no number.
    static constexpr std::int16_t kDefaultReconnectRetries = 2;

    CDDCommWrapper();
    ~CDDCommWrapper() override;
    CDDCommWrapper(const CDDCommWrapper&) = delete;
    CDDCommWrapper& operator=(const CDDCommWrapper&) = delete;

    // IDDCommWrapper
    /// Attaches the channel to its set (reading the configuration) or, with nullptr, detaches it.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    bool ExecuteCommand(std::int16_t number, platform::hart::DDTransaction& transaction) override;
    bool
    AsyncExecuteCommand(const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    std::int32_t LastResult() override { return m_LastResult; }
    /// Stores the result (-2 counts as 0 while not emulating) and mirrors a change into
    /// "__TSY__LASTCOMMUNICATIONSTATUS".
    void SetLastResult(std::int32_t Result) override;
    platform::hart::StatusByteArray LastStatus() override { return m_Documents.LastStatus(); }
    std::vector<std::uint8_t> LastData() override;
    /// Locates the polling-address and tag variables, rebuilds the communication menu, switches
    /// emulation on and starts the time-out sweep.
    void Initialize() override;
    bool Emulate() override { return m_Emulate; }
    void SetEmulate(bool Emulate) override;
    void GetAddressInformation(std::int32_t& PollingAddress, std::string& Tag,
                               std::string& LongAddress) override;
    void SetAddressInformation(std::int32_t PollingAddress, const std::string& Tag,
                               const std::string& LongAddress) override;

    // IFDTCommWrapper
    std::string CommunicationMenu() override { return m_CommunicationMenu; }
    void SetCommunicationMenu(const std::string& menu) override { m_CommunicationMenu = menu; }
    std::shared_ptr<platform::fdt::IFdtCommunication> FDTCommunication() override;
    void SetFDTCommunication(
        const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) override;
    std::shared_ptr<platform::fdt::IFdtContainer> FDTContainer() override;
    void SetFDTContainer(const std::shared_ptr<platform::fdt::IFdtContainer>& container) override;
    std::shared_ptr<IFdtModelProvider> FDTModelProvider() override;
    void SetFDTModelProvider(const std::shared_ptr<IFdtModelProvider>& provider) override;
    /// Starts a connect at the user's request (online state 20, ConnectRequest through the
    /// scheduler); True when connecting has started or the channel is already connecting,
    /// connected or disconnecting. The answer arrives in OnConnectResponse.
    bool Connect() override;
    /// True while a connect request is in progress and has not timed out; ends a connect that
    /// has none as "no device".
    bool IsConnecting() override;
    /// Runs a due identity check of the connected device; True when the channel does not
    /// emulate, that is when the device is connected and accepted.
    bool CheckConnection() override;
    /// Disconnects at the user's request (online states 10 and 11); True when both transitions
    /// were accepted and the DisconnectRequest was sent. No automatic reconnect follows.
    bool DisConnect() override;

    // IFdtCommunicationEvents, as the scheduler calls it.
    /// The frame aborted the communication: every exchange in progress ends as "no device", the
    /// frame is told, and the channel goes to online state 1 (reconnecting when allowed).
    void OnAbort(const std::string& communicationReference) override;
    void OnConnectResponse(const std::string& invokeId, const std::string& response) override;
    void OnDisconnectResponse(const std::string& invokeId, const std::string& response) override;
    /// Queues the response for the next signal; a second response for an invoke id still queued
    /// raises kDuplicateKey to the caller.
    void OnTransactionResponse(const std::string& invokeId, const std::string& response) override;

    // SchedulerClient
    bool IsSynchronousCommand(const std::string& invokeId) override;
    void
    SetFrameEventSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) override;
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> GetFrameEventSink() override;
    std::shared_ptr<platform::hart::IDDComponents> OnlineComponents() override;

    // CommandChannel
    void ShowDDErrorMessage(std::int32_t TextId, std::int16_t Severity,
                            const platform::com::Collection<Variant>* Arguments) override;
    std::string LanguageText(std::string_view Text) override;
    /// In audit mode 2 reports every request value of the completed transaction that differs
    /// from the last value sent or received for its variable (one audit transaction each, with
    /// the old value when one is known), unless a download runs; then keeps the reply values.
    void AuditTrail4Transaction(CCommunicationObject& Command) override;

    // Members for the library's other classes.
    /// The number of exchanges in progress; the job engine waits while it is above 0.
    std::int16_t CommandsInProgressCount() const noexcept {
        return static_cast<std::int16_t>(m_CommandsInProgress.count());
    }
    /// The device SDK manager (anything else, or nullptr, unlinks it).
    void SetSdkManager(const ObjectPtr& manager);
    /// The audit-trail manager of the channel's DTM instance, given by its business object as
    /// to the set's kernel; nullptr (the start) reports nothing.
    void SetAuditTrail(std::shared_ptr<IKernelAuditTrail> auditTrail) {
        m_AuditTrail = std::move(auditTrail);
    }
    /// The command time-out in ms (PrmSyncTimeout once a set is attached).
    std::int32_t SyncTimeout() const noexcept { return m_SyncTimeout; }
    std::int32_t BusyTimeout() const noexcept { return m_BusyTimeout; }
    /// How the outside emulator takes part (configured, read when a set is attached): 0 not, 1
    /// it answers every command, connect and disconnect, above 1 it is handed every exchange
    /// the device has answered.
    std::int32_t EmulatorMode() const noexcept { return m_EmulatorMode; }
    /// The source of the random numbers in [0, 1) that move simulated reply values in emulator
    /// mode 1; nullptr goes back to the channel's own generator.
    void SetRandomSource(std::function<double()> source);
    /// The scheduler as its class, for the owner's diagnostics; nullptr without a frame channel.
    std::shared_ptr<clsFDTComm> Scheduler() const { return m_FdtCommunication; }

    // The online state machine.
    /// Asks for online state `state`: one transition with its entry actions. False when the
    /// transition is not allowed from the stored state (which is then stored again), or as the
    /// entry actions answer.
    bool RequestOnlineState(std::int32_t state);
    /// The stored online state; 0 without a component set or without the host variable.
    std::int32_t GetOnlineState();
    /// Moves the connection-check state; False (and no change) when not allowed from the
    /// current one.
    bool SetCheckConnectionState(std::int32_t state);
    std::int32_t GetCheckConnectionState() const noexcept { return m_CheckConnectionState; }
    /// Hears every online state as it is stored (the frame host prints them); nullptr stops.
    void SetOnlineStateListener(std::function<void(std::int32_t)> listener) {
        m_OnlineStateListener = std::move(listener);
    }

    // Connection recovery.
    /// The automatic reconnection of a lost connection is under way.
    bool isInRecoverConnection() const noexcept { return m_isInRecoverConnection; }
    void SetIsInRecoverConnection(bool value);
    /// Reconnect attempts left.
    std::int16_t ReconnectRetryCounter() const noexcept { return m_ReconnectRetryCounter; }
    /// Uses up one reconnect attempt (never below 0).
    void Decrement();
    /// Sets the reconnect attempts back to the configured number.
    void InitializeReconnectRetryCounter();
    /// "__TSY__TSYsingleStorage_RECONNECTRETRYNO"; 2 when the data set has no such variable.
    std::int16_t GetReconnectRetryCount();
    /// True keeps the automatic reconnect from running (the communication is being released).
    void SetDisconnectRequested(bool value) { m_DisconnectRequested = value; }
    bool DisconnectRequested() const noexcept { return m_DisconnectRequested; }
    /// The frame aborted the communication and no connect or disconnect response came since.
    bool IsCommunicationAborted() const noexcept { return m_CommunicationAborted; }
    /// The reconnect timer is running.
    bool ReconnectTimerRunning() const noexcept { return m_RecoverTimerRunning; }

private:
    using RecordPtr = std::shared_ptr<CCommunicationObject>;

    std::shared_ptr<platform::hart::IDDKernel> kernel() const;
    void lifeSignal(std::int32_t code, const Variant& object = Variant());
    void traceText(std::int32_t level, const std::string& text);
    std::string newInvokeId() const;
    void ensureSweep();

    bool SendCommand(const RecordPtr& record, bool toEmulator);

    // The outside emulator.
    /// Hands the exchange to a new emulator engine; its answer comes to
    /// m_CallBackInterface_OnFinished.
    bool sendToEmulator(const RecordPtr& record);
    /// Fills the record's names and values and rebuilds the exchange's request and reply bytes;
    /// in mode 1 the dynamic reply variables get new values first.
    void SimulateReplyValues(platform::emul::CommunicationData& data,
                             CCommunicationObject& exchange);
    void simulateValue(platform::hart::DDVariable& variable);
    double nextRandom();
    void m_CallBackInterface_OnFinished(
        const std::shared_ptr<platform::emul::CommunicationData>& CommObject);
    /// Writes the emulator's answer into the exchange's reply items and the status bytes.
    void TakeEmulatorReply(platform::emul::CommunicationData& data, CCommunicationObject& exchange);
    /// The signal after an emulator answer: the exchange ends.
    void finishEmulatedExchange(const std::string& invokeId);
    void HandleTransactionResponse(const std::string& invokeId, const std::string& document);
    void markNotSent(CCommunicationObject& record);
    /// An exchange ended without a reply: no status bytes, and `result` as LastResult.
    void noReply(std::int32_t result);
    void finishAsync(const RecordPtr& record);
    void CommandsInProgressRemove(const std::string& invokeId);
    std::int16_t GetRetryCount();
    bool HasKernel();
    /// Runs the body of a timer or signal event; an error is traced as `event` + ": " + its
    /// description and goes no further.
    void trapEvent(std::string_view event, const std::function<void()>& body);
    void onSignal(const Variant& value);
    void onSweep();
    bool ProcessOnlineState(std::int32_t state);
    /// The steps into "not connected" and "no device" from the state `old`.
    bool enterNotConnected(std::int32_t old);
    bool enterNoDevice(std::int32_t old);
    /// A refused change: the state `old` is stored again (its watchers hear it) and False answered.
    bool keepOnlineState(std::int32_t old);
    /// Tells of a device that stopped answering, unless a recovery is under way, and decides
    /// whether to recover.
    void noDeviceNotice();
    void StoreOnlineState(std::int32_t state, bool notify);
    std::int32_t storedOnlineState(std::int32_t missing);
    bool recoverDecision() const noexcept;
    bool disconnectPair();
    void startRecoverTimerIfDue();
    void tellFrameFunctionsChanged();
    void showConnectMessage(std::int32_t promptId, const std::string& extra = {});
    void endCommandsInProgress(bool releaseLocks);
    void waitForCommandsInProgress();
    std::shared_ptr<BusinessObjectLink> businessObject() const { return m_BusinessObject.lock(); }
    void setDtmState(std::int32_t state);
    /// A job step of the business object waiting on the channel runs at once, not at its next
    /// timer tick.
    void wakeJobEngine();
    void m_connectRecoverEvents_TimerEvent();

    bool DisConnectInternal();
    bool StartConnect();
    bool SendConnectRequest();
    /// Where a device would answer that already holds the polling address and tag the offline
    /// data set has marked to be written.
    struct DeviceLocation {
        std::int32_t pollingAddress = 0;
        std::string tag;
    };
    /// That location, when a marked value makes it differ from what the channel knows of the
    /// device; none otherwise.
    std::optional<DeviceLocation> pendingLocation();
    /// Asks the frame for a connection to the device at `m_PollingAddress` with `m_Tag`, under
    /// a new invoke id (`invokeId`); true when the frame took the request.
    bool sendConnect(const std::shared_ptr<platform::hart::IDDComponents>& set,
                     std::string& invokeId);
    void AfterConnect();
    void InvalidateOnlineValues(bool available);
    bool PrepareDisconnectRequest();
    void CopyCommunicationMenu(bool toOnline);
    bool SendDisconnectRequest();

    /// How an identity check ended.
    enum class IdentityCheck { Passed, Refused };
    IdentityCheck checkIdentity();
    std::string FormatAllowedValues(const platform::hart::DDVariable& variable);
    std::string FormatDeviceValue(const platform::hart::DDVariable& variable);
    Variant ReadDeviceTag();
    bool busCategoryIsIpc();
    std::optional<platform::hart::DDCommand> FindCommand(std::int16_t number,
                                                         const std::string& name);
    std::optional<Variant> kernelValue(const platform::hart::DDObjectRef& reference);
    /// The value of a host setting, else its default; none when the data set has neither.
    std::optional<Variant> hostSetting(const platform::hart::DDObjectRef& reference);
    bool hasEntry(const platform::hart::DDObjectRef& reference);
    void buildCommunicationMenu();

    /// True when `value` is the first or a different value of `name`; `kept` receives the value
    /// kept so far, or stays empty. Keeps nothing.
    bool AuditValueChanged(const std::string& name, const Variant& value, Variant& kept);
    void StoreAuditValue(const std::string& name, const Variant& value);

    std::string m_CommunicationMenu{kDefaultCommunicationMenu};
    std::shared_ptr<clsFDTComm> m_FdtCommunication;
    std::weak_ptr<platform::fdt::IFdtContainer> m_FdtContainer;
    std::weak_ptr<IFdtModelProvider> m_ModelProvider;
    std::weak_ptr<BusinessObjectLink> m_BusinessObject;
    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    std::int32_t m_LastResult = 100;
    bool m_Emulate = false;
    std::optional<platform::hart::DDObjectRef> m_TagRef;
    std::optional<platform::hart::DDObjectRef> m_PollingAddressRef;
    std::int32_t m_PollingAddress = 0;
    std::string m_Tag;
    std::string m_LongAddress;
    /// The location a refused connect tries once before it fails (pendingLocation()).
    std::optional<DeviceLocation> m_ConnectFallback;
    /// The invoke id of the connect request sent last (sendConnect()): the one still pending
    /// once a refusal within the first request led to the fallback's.
    std::string m_ConnectInvokeId;
    platform::com::Collection<RecordPtr> m_CommandsInProgress;
    std::string m_CommunicationReference;
    bool m_InTimeoutSweep = false;
    std::int32_t m_SyncTimeout = 60000;
    std::int32_t m_BusyTimeout = 120000;
    std::int32_t m_CheckConnectionState = -1;
    bool m_IdentityReadRunning = false;
    std::int32_t m_EmulatorMode = 0;
    platform::hart::DDObjectRef m_LastCommStatusRef;
    platform::com::Collection<std::string> m_TransactionResponses;
    std::shared_ptr<ISDKManagerLink> m_SdkManager;
    bool m_AutoRecoverConnection = true;
    std::int16_t m_RetryCount = 0;
    std::unique_ptr<CPlinthParams> m_Params;
    platform::async::Asynchronizer m_Asynchronizer;
    bool m_SweepRunning = false;
    /// The codec's document side: status bytes and the last reply's bytes live there.
    HartDocuments m_Documents{*this};
    /// Synchronous commands whose caller has returned (their send was refused) while their
    /// empty response is still to be processed: that processing removes them.
    std::unordered_set<std::string> m_AbandonedCommands;
    bool m_isInRecoverConnection = false;
    bool m_DisconnectRequested = false;
    std::int16_t m_ReconnectRetryCounter = 0;
    bool m_WasConnected = false;
    bool m_CommunicationAborted = false;
    bool m_InRecoverTimerEvent = false;
    /// GetAddressInformation reads the device: the connection check is its part.
    bool m_AddressCheckRunning = false;
    bool m_RecoverTimerRunning = false;
    platform::async::Asynchronizer m_connectRecoverEvents;
    std::function<void(std::int32_t)> m_OnlineStateListener;
    std::shared_ptr<IKernelAuditTrail> m_AuditTrail;
    std::shared_ptr<CDDCommEmulCallBack> m_CallBackInterface;
    /// The engine of the last hand-over to the emulator.
    std::shared_ptr<platform::emul::EmulatorEngine> m_Emulator;
    std::function<double()> m_RandomSource;
    /// The last value sent or received for each variable, by DD name: the old value of a write.
    platform::com::Collection<Variant> m_AuditValues;
};

} // namespace lib
