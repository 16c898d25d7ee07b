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

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform::hart {
class DDCommand;
class IDDKernel;
} // namespace platform::hart

namespace lib {

class BusinessObjectLink;
class CCommunicationObject;
class CPlinthParams;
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
    /// Text of the reply variables of a request the scheduler did not take.
    static constexpr std::string_view kNotSentText =
        "Communication DTM Return FALSE on the call TransactionRequest";
    /// Interval of the time-out sweep.
    static constexpr std::int32_t kSweepIntervalMs = 2000;

    CDDCommWrapper();
    ~CDDCommWrapper() override;
    CDDCommWrapper(const CDDCommWrapper&) = delete;
    CDDCommWrapper& operator=(const CDDCommWrapper&) = delete;

    // IDDCommWrapper
    /// Attaches the channel to its set (reading the configuration) or, with nullptr, detaches it.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    bool ExecuteCommand(std::int16_t number, platform::hart::DDTransaction& transaction) override;
    bool AsyncExecuteCommand(const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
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
    /// Sends a ConnectRequest for the device at the known polling address and tag through the
    /// scheduler; True when it was accepted. The answer arrives in OnConnectResponse.
    bool Connect() override;
    /// True while a connect request is in progress and has not timed out.
    bool IsConnecting() override;
    /// True when the channel is connected, that is when it does not emulate.
    bool CheckConnection() override;
    /// Sends a DisconnectRequest for the current connection; True when there was nothing to end
    /// or the request was accepted.
    bool DisConnect() override;

    // IFdtCommunicationEvents, as the scheduler calls it.
    /// The frame lost the connection: every exchange in progress ends as "no device".
    void OnAbort(const std::string& communicationReference) override;
    void OnConnectResponse(const std::string& invokeId, const std::string& response) override;
    void OnDisconnectResponse(const std::string& invokeId, const std::string& response) override;
    /// Queues the response for the next signal; a second response for an invoke id still queued
    /// raises kDuplicateKey to the caller.
    void OnTransactionResponse(const std::string& invokeId, const std::string& response) override;

    // SchedulerClient
    bool IsSynchronousCommand(const std::string& invokeId) override;
    void SetFrameEventSink(
        const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) override;
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> GetFrameEventSink() override;
    std::shared_ptr<platform::hart::IDDComponents> OnlineComponents() override;

    // CommandChannel
    void ShowDDErrorMessage(std::int32_t TextId, std::int16_t Severity,
                            const platform::com::Collection<Variant>* Arguments) override;
    std::string LanguageText(std::string_view Text) override;
    /// Changed request values are not reported to an audit trail by this channel.
    void AuditTrail4Transaction(CCommunicationObject& Command) override;

    // Members for the library's other classes.
    /// The number of exchanges in progress; the job engine waits while it is above 0.
    std::int16_t CommandsInProgressCount() const noexcept {
        return static_cast<std::int16_t>(m_CommandsInProgress.count());
    }
    /// The device SDK manager (anything else, or nullptr, unlinks it).
    void SetSdkManager(const ObjectPtr& manager);
    /// The command time-out in ms (PrmSyncTimeout once a set is attached).
    std::int32_t SyncTimeout() const noexcept { return m_SyncTimeout; }
    std::int32_t BusyTimeout() const noexcept { return m_BusyTimeout; }
    /// The scheduler as its class, for the owner's diagnostics; nullptr without a frame channel.
    std::shared_ptr<clsFDTComm> Scheduler() const { return m_FdtCommunication; }
    /// The online states asked for since creation, oldest first (the online state machine that
    /// acts on them plugs in here).
    const std::vector<std::int32_t>& RequestedOnlineStates() const noexcept {
        return m_RequestedOnlineStates;
    }

private:
    using RecordPtr = std::shared_ptr<CCommunicationObject>;

    std::shared_ptr<platform::hart::IDDKernel> kernel() const;
    void lifeSignal(std::int32_t code, const Variant& object = Variant());
    void traceText(std::int32_t level, const std::string& text);
    std::string newInvokeId() const;
    void ensureSweep();

    bool SendCommand(const RecordPtr& record, bool toEmulator);
    void HandleTransactionResponse(const std::string& invokeId, const std::string& document);
    void markNotSent(CCommunicationObject& record);
    void finishAsync(const RecordPtr& record);
    void CommandsInProgressRemove(const std::string& invokeId);
    std::int16_t GetRetryCount();
    bool HasKernel();
    void onSignal(const Variant& value);
    void onSweep();
    void RequestOnlineState(std::int32_t state);
    std::optional<platform::hart::DDCommand> FindCommand(std::int16_t number,
                                                         const std::string& name);
    std::optional<Variant> kernelValue(const platform::hart::DDObjectRef& reference);
    bool hasEntry(const platform::hart::DDObjectRef& reference);
    void buildCommunicationMenu();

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
    std::vector<std::int32_t> m_RequestedOnlineStates;
};

} // namespace lib
