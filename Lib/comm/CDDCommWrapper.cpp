#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CDDCommEmulCallBack.h"
#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/comm/clsFDTComm.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/clsEventDispatcher.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/async/Clock.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <chrono>

namespace lib {

using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionDef;
using platform::hart::IDDComponents;

namespace {

constexpr char kSource[] = "CDDCommWrapper";

const platform::com::ClassRegistration kRegistration(std::string(CDDCommWrapper::ProgID),
                                                     platform::com::factoryOf<CDDCommWrapper>());

/// Signal value of a queued frame response; any other value is an emulator completion.
constexpr std::int32_t kResponseQueued = 1;
/// Number of sends of a synchronous command when the DD names none.
constexpr std::int16_t kDefaultRetries = 5;
/// String-table texts.
constexpr std::int32_t kUnrequestedResponse = 23003;

/// A user-interface lock as a record holds it: the lock goes with the last holder.
struct UiLock : IUnknown {
    CLockObject lock;
};

DDObjectRef variableRef(std::string_view name) {
    return DDObjectRef(std::string(name), DDObjectKind::Variable);
}

/// A data item whose value is a variable's own: a variable item that is neither an index nor a
/// value of this transaction alone.
const platform::hart::DDVariable* auditedVariable(const DDDataItem& item) {
    if (!isVariableItem(item) || item.Index() || item.Info() || !item.Reference())
        return nullptr;
    return item.Variable() ? &*item.Variable() : nullptr;
}

} // namespace

CDDCommWrapper::CDDCommWrapper()
    : m_LastCommStatusRef(variableRef(kLastCommunicationStatus)),
      m_CallBackInterface(std::make_shared<CDDCommEmulCallBack>()) {
    m_CallBackInterface->SetOnFinished(
        [this](const std::shared_ptr<platform::emul::CommunicationData>& record) {
            trapEvent("Emulator answer", [&] { m_CallBackInterface_OnFinished(record); });
        });
    // The handlers go with the asynchronizer, which this object owns: they never outlive it.
    m_Asynchronizer.setHandlers(
        [this] { trapEvent("Time-out sweep", [&] { onSweep(); }); },
        [this](const Variant& value) { trapEvent("Response signal", [&] { onSignal(value); }); });
    m_connectRecoverEvents.setHandlers(
        [this] { trapEvent("Reconnect timer", [&] { m_connectRecoverEvents_TimerEvent(); }); },
        [](const Variant&) {});
}

CDDCommWrapper::~CDDCommWrapper() {
    // Records on their way back from the emulator keep the callback: it must not reach a
    // channel that has gone.
    m_CallBackInterface->SetOnFinished(nullptr);
    m_Asynchronizer.Stop();
    m_connectRecoverEvents.Stop();
    // Records still in progress end with the channel; they must not call back into it.
    m_CommandsInProgress.clear();
}

// ---------------------------------------------------------------------------------------------
// Bindings

void CDDCommWrapper::SetComponentModel(const std::shared_ptr<IDDComponents>& Model) {
    m_ComponentModel = Model;
    if (!Model) {
        SetFDTModelProvider(nullptr);
        if (m_SdkManager) {
            ignoreErrors([&] { m_SdkManager->SetCommunication(nullptr); });
            m_SdkManager.reset();
        }
        return;
    }
    std::string ddName;
    if (const auto information = Model->KernelInformation())
        ddName = information->DDFileName();
    if (const auto dot = ddName.find('.'); dot != std::string::npos)
        ddName.erase(dot);
    m_Params = std::make_unique<CPlinthParams>();
    m_Params->Initialize(ddName);
    m_EmulatorMode = m_Params->PrmEmulatorMode();
    m_SyncTimeout = m_Params->PrmSyncTimeout().toInt32();
    m_BusyTimeout = m_Params->PrmBusyTimeout().toInt32();
    m_AutoRecoverConnection = m_Params->PrmEnableAutoRecoverConnection();
}

std::shared_ptr<IDDComponents> CDDCommWrapper::ComponentModel() {
    return m_ComponentModel.lock();
}

void CDDCommWrapper::SetEmulate(bool Emulate) {
    m_Emulate = Emulate;
    const auto set = m_ComponentModel.lock();
    if (!set)
        return;
    const auto onlineMode = variableRef(kOnlineMode);
    bool wasEmulating = true;
    if (const auto value = kernelValue(onlineMode))
        ignoreErrors([&] { wasEmulating = value->toInt32() == 0; });
    ignoreErrors([&] {
        if (const auto db = set->DDWorkerDB())
            db->WriteValue(onlineMode, Variant(std::int32_t{Emulate ? 0 : 1}));
    });
    const auto provider = m_ModelProvider.lock();
    if (Emulate == wasEmulating || !provider)
        return;
    ignoreErrors([&] {
        const auto events =
            std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
        if (events)
            events->OnOnlineStateChanged(provider->systemTag(), !Emulate);
    });
    traceText(0, std::string("OnOnlineStateChanged called at container with value ") +
                     (Emulate ? "False" : "True"));
}

std::shared_ptr<platform::fdt::IFdtCommunication> CDDCommWrapper::FDTCommunication() {
    return m_FdtCommunication;
}

void CDDCommWrapper::SetFDTCommunication(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    if (!communication) {
        if (m_SdkManager)
            m_SdkManager->SetCommunication(nullptr);
        if (!m_FdtCommunication)
            return;
        m_FdtCommunication->SetCommunicationDTM(nullptr);
        m_FdtCommunication.reset();
        RequestOnlineState(DTMOnlineStateNoConnection);
        return;
    }
    if (!m_FdtCommunication)
        m_FdtCommunication = std::make_shared<clsFDTComm>();
    m_FdtCommunication->SetCommunicationDTM(communication);
    RequestOnlineState(DTMOnlineStateNotConnected);
    SetCheckConnectionState(ccsNotActive);
    if (m_SdkManager)
        m_SdkManager->SetCommunication(m_FdtCommunication);
}

std::shared_ptr<platform::fdt::IFdtContainer> CDDCommWrapper::FDTContainer() {
    return m_FdtContainer.lock();
}

void CDDCommWrapper::SetFDTContainer(
    const std::shared_ptr<platform::fdt::IFdtContainer>& container) {
    m_FdtContainer = container;
}

std::shared_ptr<IFdtModelProvider> CDDCommWrapper::FDTModelProvider() {
    return m_ModelProvider.lock();
}

void CDDCommWrapper::SetFDTModelProvider(const std::shared_ptr<IFdtModelProvider>& provider) {
    if (!provider) {
        m_ModelProvider.reset();
        m_BusinessObject.reset();
        return;
    }
    const auto business = std::dynamic_pointer_cast<BusinessObjectLink>(provider);
    if (!business)
        throw ComError(E_NOINTERFACE, kSource, "the model provider is not the business object");
    m_ModelProvider = provider;
    m_BusinessObject = business;
}

void CDDCommWrapper::SetSdkManager(const ObjectPtr& manager) {
    m_SdkManager = std::dynamic_pointer_cast<ISDKManagerLink>(manager);
}

void CDDCommWrapper::SetFrameEventSink(
    const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) {
    if (const auto business = m_BusinessObject.lock())
        business->SetCommEventsSink(sink);
}

std::shared_ptr<platform::fdt::IFdtCommunicationEvents> CDDCommWrapper::GetFrameEventSink() {
    return std::dynamic_pointer_cast<platform::fdt::IFdtCommunicationEvents>(
        m_ModelProvider.lock());
}

std::shared_ptr<IDDComponents> CDDCommWrapper::OnlineComponents() {
    // Only the online set's channel is given the frame's channel, so its own set is the
    // online one.
    return m_ComponentModel.lock();
}

// ---------------------------------------------------------------------------------------------
// Set-up and addresses

void CDDCommWrapper::Initialize() {
    SetEmulate(true);
    m_CommunicationReference.clear();
    m_Asynchronizer.Start(kSweepIntervalMs);
    m_SweepRunning = true;

    const auto set = m_ComponentModel.lock();
    const auto gui = set ? set->DDGUI() : nullptr;
    auto reportMissing = [&](const char* text) {
        if (gui)
            ignoreErrors([&] { gui->EvaluationError(text); });
    };

    m_PollingAddressRef = variableRef("polling_address");
    if (hasEntry(*m_PollingAddressRef)) {
        if (const auto value = kernelValue(*m_PollingAddressRef))
            m_PollingAddress = value->toInt32();
    } else if (const auto command = FindCommand(6, "write_polling_address")) {
        const auto* first = command->Transactions().First();
        if (first && first->RequestItems().Count() >= 1 &&
            first->RequestItems().Item(1).Reference()) {
            m_PollingAddressRef = *first->RequestItems().Item(1).Reference();
            if (const auto value = kernelValue(*m_PollingAddressRef))
                m_PollingAddress = value->toInt32();
        }
    } else {
        reportMissing("No variable for HART polling address found!");
        m_PollingAddress = 0;
    }

    const bool longTag = m_Params && m_Params->PrmUseLongTag();
    m_TagRef = variableRef(longTag ? "longTag" : "tag");
    if (busCategoryIsIpc()) {
        // An IPC bus has no tag to read from the device: the data set's value stands.
        m_Tag.clear();
        if (const auto db = set ? set->DDWorkerDB() : nullptr)
            ignoreErrors([&] {
                if (const auto entry = db->ReadObject(*m_TagRef))
                    m_Tag = entry->MakeVariable().Value().toString();
            });
    } else if (hasEntry(*m_TagRef)) {
        if (const auto value = kernelValue(*m_TagRef))
            m_Tag = value->toString();
    } else if (const auto command = longTag ? FindCommand(20, "read_long_tag")
                                            : FindCommand(13, "read_tag_descriptor_date")) {
        const auto* first = command->Transactions().First();
        if (first && first->ReplyItems().Count() >= 3 && first->ReplyItems().Item(3).Reference()) {
            m_TagRef = *first->ReplyItems().Item(3).Reference();
            if (const auto value = kernelValue(*m_TagRef))
                m_Tag = value->toString();
        }
    } else {
        reportMissing("No variable for HART tag found!");
        m_Tag.clear();
    }

    buildCommunicationMenu();
    SetEmulate(true);
    m_RetryCount = GetRetryCount();
}

void CDDCommWrapper::buildCommunicationMenu() {
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    if (!db)
        return;
    platform::hart::DDMenu menu(DDObjectRef(m_CommunicationMenu, DDObjectKind::Menu));
    menu.SetLabel(LoadResourceText(idMenuCommunication));
    if (m_TagRef)
        menu.Items().Add(platform::hart::DDMenuItem(*m_TagRef));
    if (m_PollingAddressRef)
        menu.Items().Add(platform::hart::DDMenuItem(*m_PollingAddressRef));
    menu.Items().Add(platform::hart::DDMenuItem(variableRef("__TSY__DynAvailTime")));
    // A data set without the host's connection menu simply goes without it.
    trapErrors([&] { db->WriteObject(platform::hart::WorkerDBEntry(menu)); },
               [&](const ComError& error) {
                   traceText(-1, "Communication menu " + m_CommunicationMenu + ": " +
                                     error.description());
               });
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CDDCommWrapper::ExecuteCommand(std::int16_t number, DDTransaction& transaction) {
    CheckConnection();
    if (!m_FdtCommunication || (m_Emulate && !(number == 0 && m_IdentityReadRunning))) {
        // Answered without the device: status items 0, every reply variable available.
        auto& items = transaction.ReplyItems();
        for (std::int32_t i = 1; i <= items.Count(); ++i) {
            DDDataItem& item = items.Item(i);
            if (!isVariableItem(item))
                continue;
            if (auto& variable = item.Variable()) {
                if (i <= 2)
                    variable->SetValue(Variant(0));
                variable->SetAvailable(true);
            }
        }
        return false;
    }

    std::int16_t retriesLeft = GetRetryCount();
    const auto set = m_ComponentModel.lock();
    auto uiLock = std::make_shared<UiLock>();
    if (set)
        uiLock->lock.SetLock(set->DDGUI());

    RecordPtr record;
    bool timedOut = false;
    while (true) {
        const auto invokeId = newInvokeId();
        record = std::make_shared<CCommunicationObject>();
        record->InitializeSync(set, invokeId, CCommunicationObject::kTransaction, number,
                               std::move(transaction));
        record->SetComParent(shared_from_this());
        record->SetLockObject(uiLock);

        if (!SendCommand(record, m_EmulatorMode == 1)) {
            // Refused: the empty response queued for it still marks the data set; the caller
            // does not wait for it, so its processing takes the record out of the list.
            transaction = *record->Transaction();
            noReply(kChannelNoResponse);
            m_AbandonedCommands.insert(invokeId);
            timedOut = false;
            break;
        }

        traceText(0, "Enter Communication Loop " + invokeId);
        {
            // Whatever leaves the loop, the record leaves the list: nobody else would remove a
            // synchronous command.
            ScopeExit removal([&] { CommandsInProgressRemove(invokeId); });
            // Until the reply's signal or the next timer is due, and never so long that the
            // views miss the life signal.
            clsEventDispatcher loop;
            loop.waitUntil([&] { return record->Finished(); }, kLifeSignalPause, std::nullopt,
                           [&] { lifeSignal(kLifeSignalWaitingForCommand); });
        }
        traceText(0, "Exit Communication Loop " + invokeId);

        transaction = std::move(*record->Transaction());
        timedOut = record->TimedOut();
        bool repeat = false;
        ignoreErrors([&] {
            // A busy device answers with its status bytes alone, which the documents take
            // as an error without data (-1): that answer is repeated like a busy one with data.
            bool busy = false;
            if ((m_LastResult == kChannelSuccess || m_LastResult == kChannelError) &&
                transaction.ReplyItems().Count() >= 1) {
                const auto& status = transaction.ReplyItems().Item(1);
                busy = status.Variable() && status.Variable()->Value().toInt32() == kResponseBusy &&
                       m_Documents.LastStatus()[0] == kResponseBusy;
            }
            repeat = timedOut || busy || m_LastResult == kChannelNoDevice;
        });
        --retriesLeft;
        if (retriesLeft <= 0 || !repeat)
            break;
    }

    if (m_LastResult == kChannelNoDevice || timedOut) {
        if (!m_AutoRecoverConnection)
            DisConnectInternal();
        else if (m_LastResult != kChannelNoDevice)
            // The device stopped answering: the same recovery as for a device reported lost,
            // or the connection would stay "connected" to a device that no longer answers.
            RequestOnlineState(DTMOnlineStateNoDevice);
    }
    lifeSignal(kLifeSignalWaitingForCommand);
    record->SetLockObject(nullptr);
    // A job step that found this synchronous wait running waits for it to end.
    wakeJobEngine();
    return true;
}

bool CDDCommWrapper::AsyncExecuteCommand(const std::shared_ptr<DDTransactionDef>& Trans) {
    CheckConnection();
    if (!Trans)
        throw ComError(E_POINTER, kSource, "AsyncExecuteCommand needs a transaction definition");
    if (!m_FdtCommunication || m_Emulate) {
        if (auto* transaction = Trans->Transaction())
            for (DDDataItem& item : transaction->ReplyItems())
                if (isVariableItem(item) && item.Variable())
                    item.Variable()->SetAvailable(true);
        if (const auto kernel = this->kernel())
            kernel->AsyncExecuteCommandEnd(Trans);
        lifeSignal(kLifeSignalTransactionFinished, Variant(Trans));
        return false;
    }
    const auto set = m_ComponentModel.lock();
    auto record = std::make_shared<CCommunicationObject>();
    record->InitializeASync(set, newInvokeId(), CCommunicationObject::kTransaction, Trans);
    record->SetComParent(shared_from_this());
    if (const auto* transaction = Trans->Transaction())
        record->SetTransaction(*transaction);
    SendCommand(record, m_EmulatorMode == 1);
    return false;
}

bool CDDCommWrapper::SendCommand(const RecordPtr& record, bool toEmulator) {
    if (toEmulator)
        return sendToEmulator(record);
    const auto document =
        HartDocuments::BuildDataExchangeRequest(*record, m_CommunicationReference);
    lifeSignal(kLifeSignalWaitingForCommand);
    const auto invokeId = record->InvokeID();
    m_CommandsInProgress.add(record, invokeId);
    ensureSweep();
    bool accepted = false;
    if (!m_CommunicationReference.empty())
        trapErrors([&] { accepted = m_FdtCommunication->TransactionRequest(invokeId, document); },
                   [&](const ComError& error) {
                       traceText(-1, "TransactionRequest " + invokeId + ": " + error.description());
                   });
    if (!accepted)
        OnTransactionResponse(invokeId, "");
    return accepted;
}

void CDDCommWrapper::OnTransactionResponse(const std::string& invokeId,
                                           const std::string& response) {
    m_TransactionResponses.add(invokeId + ":" + response, invokeId);
    m_Asynchronizer.Signal(Variant(kResponseQueued));
}

void CDDCommWrapper::trapEvent(std::string_view event, const std::function<void()>& body) {
    // A timer or signal event has no caller to hand an error to: untrapped, it would surface in
    // whatever wait of the thread happens to run.
    trapErrors(body, [&](const ComError& error) {
        traceText(-1, std::string(event) + ": " + error.description());
    });
}

void CDDCommWrapper::onSignal(const Variant& value) {
    if (!value.isNumberType() || value.toInt32() != kResponseQueued) {
        finishEmulatedExchange(value.toString());
        return;
    }
    if (m_TransactionResponses.empty())
        return;
    const std::string text = m_TransactionResponses.item(1);
    const auto colon = text.find(':');
    if (colon != std::string::npos) {
        const auto key = text.substr(0, colon);
        const auto* stored = m_TransactionResponses.find(key);
        if (stored && *stored == text) {
            m_TransactionResponses.remove(key);
            HandleTransactionResponse(key, text.substr(colon + 1));
            return;
        }
    }
    m_TransactionResponses.remove(1);
}

void CDDCommWrapper::HandleTransactionResponse(const std::string& invokeId,
                                               const std::string& document) {
    const auto* found = m_CommandsInProgress.find(invokeId);
    if (!found) {
        traceText(-1, LanguageText(LoadResourceText(kUnrequestedResponse)) + invokeId + "\n" +
                          "Response: " + document);
        return;
    }
    const RecordPtr record = *found;
    if (record->IsAsync())
        ignoreErrors([&] {
            if (const auto* transaction = record->TransactionDef()->Transaction())
                record->SetTransaction(*transaction);
        });

    // Whatever fails while the reply is taken over, the exchange ends: a caller waits for it,
    // and the job engine for the count of commands in progress to come back to 0.
    bool handedToEmulator = false;
    trapErrors(
        [&] {
            if (record->Transaction()) {
                if (!document.empty())
                    m_Documents.PostExecuteCommand(*record, document);
                else
                    markNotSent(*record);
            }
            if (m_EmulatorMode >= 2)
                handedToEmulator = SendCommand(record, true);
        },
        [&](const ComError& error) {
            traceText(-1,
                      "Response " + invokeId + " could not be taken over: " + error.description());
            ignoreErrors([&] { SetLastResult(kChannelError); });
            if (auto& transaction = record->Transaction())
                ignoreErrors([&] {
                    m_Documents.SetReplyError(*transaction, kChannelError, error.description());
                });
        });

    // An exchange handed to the emulator as well ends with the emulator's answer.
    if (!handedToEmulator)
        record->SetFinished(true);
    if (m_LastResult == kChannelNoDevice) {
        if (m_AutoRecoverConnection)
            RequestOnlineState(DTMOnlineStateNoDevice);
        else
            DisConnectInternal();
    }
    if (handedToEmulator)
        return;
    if (record->IsAsync())
        finishAsync(record);
    else if (m_AbandonedCommands.erase(invokeId) > 0)
        CommandsInProgressRemove(invokeId);
}

void CDDCommWrapper::markNotSent(CCommunicationObject& record) {
    noReply(kChannelNoResponse);
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    const auto text = LanguageText(kNotSentText);
    auto& items = record.Transaction()->ReplyItems();
    for (std::int32_t i = 3; i <= items.Count(); ++i) {
        DDDataItem& item = items.Item(i);
        if (!isVariableItem(item))
            continue;
        if (auto& variable = item.Variable()) {
            variable->SetErrorCode(kChannelNoResponse);
            variable->SetErrorText(text);
            variable->SetAvailable(true);
        }
        if (db && item.Reference())
            ignoreErrors([&] {
                auto entry = db->ReadObject(*item.Reference());
                if (!entry)
                    return;
                auto& variable = entry->MakeVariable();
                variable.SetErrorCode(kChannelNoResponse);
                variable.SetErrorText(text);
                variable.SetAvailable(true);
                db->WriteObject(*entry);
            });
    }
}

void CDDCommWrapper::finishAsync(const RecordPtr& record) {
    const auto definition = record->TransactionDef();
    trapErrors(
        [&] {
            if (auto* transaction = definition ? definition->Transaction() : nullptr;
                transaction && record->Transaction())
                *transaction = *record->Transaction();
            if (const auto kernel = this->kernel(); kernel && definition)
                kernel->AsyncExecuteCommandEnd(definition);
        },
        [&](const ComError& error) {
            traceText(-1,
                      "AsyncExecuteCommandEnd " + record->InvokeID() + ": " + error.description());
        });
    CommandsInProgressRemove(record->InvokeID());
}

void CDDCommWrapper::onSweep() {
    if (m_InTimeoutSweep)
        return;
    m_InTimeoutSweep = true;
    ScopeExit reset([&] { m_InTimeoutSweep = false; });
    if (!HasKernel())
        return;
    std::vector<std::string> timedOut;
    for (const auto& record : m_CommandsInProgress)
        if (record->IsTimeOut(m_SyncTimeout, true, true))
            timedOut.push_back(record->InvokeID());
    for (const auto& invokeId : timedOut) {
        const auto* found = m_CommandsInProgress.find(invokeId);
        // A transaction that got no answer is a failed exchange: its caller must not take the
        // reply items of an earlier command for this one's.
        if (found && (*found)->Kind() == CCommunicationObject::kTransaction)
            ignoreErrors([&] { noReply(kChannelNoResponse); });
        CommandsInProgressRemove(invokeId);
    }
}

void CDDCommWrapper::CommandsInProgressRemove(const std::string& invokeId) {
    RecordPtr record;
    if (const auto* found = m_CommandsInProgress.find(invokeId)) {
        record = *found;
        m_CommandsInProgress.remove(invokeId);
        // The connect job waits for its connect to leave the list, the transfers for the
        // list to empty.
        wakeJobEngine();
    }
    if (m_FdtCommunication)
        ignoreErrors([&] { m_FdtCommunication->DeleteJob(invokeId); });
    // The record ends here unless its caller still holds it; an asynchronous one announces its
    // end to the GUI bridge as it goes.
}

bool CDDCommWrapper::IsSynchronousCommand(const std::string& invokeId) {
    const auto* found = m_CommandsInProgress.find(invokeId);
    return found && !(*found)->IsAsync();
}

std::int16_t CDDCommWrapper::GetRetryCount() {
    // A data set that never stored a count has not asked for a single send: its default
    // stands, else the channel's own.
    std::int16_t count = kDefaultRetries;
    if (const auto setting = hostSetting(variableRef(kRetryNo)))
        ignoreErrors([&] { count = setting->toInt16(); });
    return count;
}

bool CDDCommWrapper::HasKernel() {
    bool has = false;
    ignoreErrors([&] { has = kernel() != nullptr; });
    return has;
}

void CDDCommWrapper::noReply(std::int32_t result) {
    // The status bytes of an earlier reply must not pass for this exchange's: its evaluation
    // would report that reply's response code instead of the missing answer.
    m_Documents.SetLastStatus({0, 0, 0});
    SetLastResult(result);
}

void CDDCommWrapper::SetLastResult(std::int32_t Result) {
    if (Result == m_LastResult)
        return;
    m_LastResult = Result == kChannelCancelled && !m_Emulate ? kChannelSuccess : Result;
    const auto set = m_ComponentModel.lock();
    if (!set)
        return;
    ignoreErrors([&] {
        if (const auto db = set->DDWorkerDB())
            db->WriteValue(m_LastCommStatusRef, Variant(m_LastResult));
    });
}

std::vector<std::uint8_t> CDDCommWrapper::LastData() {
    const auto& buffer = m_Documents.ResponseBuffer();
    if (buffer.size() < 3)
        return std::vector<std::uint8_t>(3, 0);
    // The data bytes after both status bytes, then a 0 that DD methods have always found there.
    std::vector<std::uint8_t> data(buffer.begin() + 2, buffer.end());
    data.push_back(0);
    return data;
}

// ---------------------------------------------------------------------------------------------
// Services of the documents and the codec

void CDDCommWrapper::ShowDDErrorMessage(std::int32_t TextId, std::int16_t Severity,
                                        const platform::com::Collection<Variant>* Arguments) {
    const auto set = m_ComponentModel.lock();
    const auto gui = set ? set->DDGUI() : nullptr;
    auto message = LoadResourceText(TextId);
    if (Arguments)
        message = DDPrintF(message, Arguments);
    const bool critical = Severity >= 2;
    std::int32_t displayId = 0;
    std::int32_t answer = -1;
    if (gui)
        answer = gui->ShowUserMessage(
            displayId, 16,
            LoadResourceText(critical ? idTitleCriticalSyntaxError : idTitleSyntaxError), message,
            LoadResourceText(critical ? idHelpCriticalSyntaxError : idHelpSyntaxError), -1,
            nullptr);
    if (critical || answer == kChannelCancelled)
        SetLastResult(kChannelError);
    if (gui && displayId > 0)
        gui->HideUserMessage(displayId);
}

std::string CDDCommWrapper::LanguageText(std::string_view Text) {
    const auto set = m_ComponentModel.lock();
    const auto gui = set ? set->DDGUI() : nullptr;
    if (!gui)
        return {};
    // Before a language is set the English text stands: an empty code would pick every
    // translation of the text at once.
    const auto language = gui->LanguageID();
    return SelectLanguageText(Text, language.empty() ? Variant::null() : Variant(language));
}

void CDDCommWrapper::AuditTrail4Transaction(CCommunicationObject& Command) {
    const auto audit = m_AuditTrail;
    if (!audit || audit->auditTrailMode() != 2 || !Command.Transaction())
        return;
    const DDTransaction& transaction = *Command.Transaction();
    if (!audit->DownloadRunning()) {
        for (const DDDataItem& item : transaction.RequestItems()) {
            const auto* variable = auditedVariable(item);
            if (!variable)
                continue;
            const std::string& name = item.Reference()->Name();
            Variant kept;
            if (!AuditValueChanged(name, variable->Value(), kept))
                continue;
            const auto id = CreateGuidText(Variant(false));
            if (!audit->OnStartTransaction(id))
                break; // the frame keeps no audit trail now: the rest stays unreported
            const auto document = audit->GetAuditTrailDeviceVariableEventDocument(
                *variable, LanguageText(variable->Label()), variable->Value(), kept);
            audit->OnAuditTrailEvent(document);
            audit->OnEndTransaction(id);
            // Kept only once reported: a change the frame never heard of is reported with the
            // next transaction that sends the variable.
            StoreAuditValue(name, variable->Value());
        }
    }
    for (const DDDataItem& item : transaction.ReplyItems()) {
        const auto* variable = auditedVariable(item);
        if (!variable || variable->ToBeWritten())
            continue;
        const std::string& name = item.Reference()->Name();
        if (platform::com::equalsIgnoringCase(name, "device_status") ||
            platform::com::equalsIgnoringCase(name, "response_code"))
            continue;
        StoreAuditValue(name, variable->Value());
    }
}

bool CDDCommWrapper::AuditValueChanged(const std::string& name, const Variant& value,
                                       Variant& kept) {
    kept = Variant();
    const auto* known = m_AuditValues.find(name);
    if (!known)
        return true;
    kept = *known;
    // Values that cannot be compared (a text against a number) differ.
    bool equal = false;
    ignoreErrors([&] { equal = variantsEqual(*known, value); });
    return !equal;
}

void CDDCommWrapper::StoreAuditValue(const std::string& name, const Variant& value) {
    if (auto* known = m_AuditValues.find(name))
        *known = value;
    else
        m_AuditValues.add(value, name);
}

// ---------------------------------------------------------------------------------------------
// Helpers

std::shared_ptr<platform::hart::IDDKernel> CDDCommWrapper::kernel() const {
    const auto set = m_ComponentModel.lock();
    return set ? set->DDKernel() : nullptr;
}

void CDDCommWrapper::lifeSignal(std::int32_t code, const Variant& object) {
    const auto set = m_ComponentModel.lock();
    if (!set)
        return;
    ignoreErrors([&] {
        if (const auto gui = set->DDGUI())
            gui->LifeSignal(code, object);
    });
}

void CDDCommWrapper::traceText(std::int32_t level, const std::string& text) {
    const auto set = m_ComponentModel.lock();
    if (!set)
        return;
    ignoreErrors([&] {
        const auto gui = set->DDGUI();
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->TraceText(level, text);
    });
}

std::string CDDCommWrapper::newInvokeId() const {
    return CreateGuidText(Variant(false));
}

void CDDCommWrapper::ensureSweep() {
    // An exchange without a running sweep could never time out; a channel used before its
    // Initialize starts the sweep with its first exchange.
    if (m_SweepRunning)
        return;
    m_Asynchronizer.Start(kSweepIntervalMs);
    m_SweepRunning = true;
}

std::optional<platform::hart::DDCommand> CDDCommWrapper::FindCommand(std::int16_t number,
                                                                     const std::string& name) {
    const auto set = m_ComponentModel.lock();
    if (!set)
        return std::nullopt;
    return HartDocuments::FindCommand(*set, number, name);
}

std::optional<Variant> CDDCommWrapper::kernelValue(const DDObjectRef& reference) {
    const auto kernel = this->kernel();
    if (!kernel)
        return std::nullopt;
    std::optional<Variant> value;
    ignoreErrors([&] {
        if (const auto variable = kernel->GetVariable(reference))
            value = variable->Value();
    });
    return value;
}

std::optional<Variant> CDDCommWrapper::hostSetting(const DDObjectRef& reference) {
    const auto kernel = this->kernel();
    if (!kernel)
        return std::nullopt;
    std::optional<Variant> setting;
    ignoreErrors([&] {
        const auto variable = kernel->GetVariable(reference);
        if (!variable)
            return;
        // The host variable of a fresh data set holds no value until one is stored.
        for (const auto* value : {&variable->Value(), &variable->DefaultValue()})
            if (!value->isEmpty() && !value->isNull()) {
                setting = *value;
                return;
            }
    });
    return setting;
}

bool CDDCommWrapper::hasEntry(const DDObjectRef& reference) {
    const auto set = m_ComponentModel.lock();
    const auto db = set ? set->DDWorkerDB() : nullptr;
    bool has = false;
    if (db)
        ignoreErrors([&] { has = db->ReadObject(reference).has_value(); });
    return has;
}

} // namespace lib
