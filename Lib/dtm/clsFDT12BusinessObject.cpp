#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/common/CAuditTrailManager.h"
#include "Lib/common/CDDBOWatcher.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/LibraryInfo.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/interfaces/NotImplemented.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDSiStorManager.h"
#include "Lib/dtm/IDataModelExtension.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/fdtxml/clsDiagnosis.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtChannelCollection.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDataModel.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/sdk/SDKManager.h"
#include "platform/win/Files.h"

#include <charconv>

namespace lib {

namespace {

const platform::com::ClassRegistration
    kRegistration(std::string(clsFDT12BusinessObject::ProgID),
                  platform::com::factoryOf<clsFDT12BusinessObject>());

constexpr char kSource[] = "clsFDT12BusinessObject";
/// Trace levels of the external tracer: FDT calls, and errors.
constexpr std::int32_t kFdtCallLevel = 0;
constexpr std::int32_t kErrorLevel = -1;

} // namespace

// ---- creation and end ---------------------------------------------------------------------------

clsFDT12BusinessObject::clsFDT12BusinessObject()
    // The engine starts its step timer now; it is attached once the data set is built.
    : m_XmlTester(std::make_unique<CXMLTester>()),
      m_JobEngine(std::make_shared<CAsnycDataHandler>()) {}

clsFDT12BusinessObject::~clsFDT12BusinessObject() {
    FDT12Utils::TraceEnterFunction("clsFDT12BusinessObject::Class_Terminate");
    PrepareTermination();
    for (const auto& file : m_TempFiles)
        platform::win::deleteFile(file);
    // Detached by the termination step: dropping it now ends its queue, so no job outlives the
    // instance.
    m_JobEngine.reset();
    m_ParentContainer.reset();
    m_KernelInformation.reset();
}

std::filesystem::path clsFDT12BusinessObject::CreateTempFile(std::string_view extension) {
    auto file = platform::win::createTempFile("TSY", extension);
    m_TempFiles.push_back(file);
    return file;
}

void clsFDT12BusinessObject::SetDtmState(std::int32_t state) {
    const bool changed = state != m_DtmState;
    m_DtmState = state;
    if (changed && m_JobEngine)
        ignoreErrors([&] { m_JobEngine->Wake(); });
}

void clsFDT12BusinessObject::WakeJobEngine() {
    if (m_JobEngine)
        ignoreErrors([&] { m_JobEngine->Wake(); });
}

void clsFDT12BusinessObject::terminateSdkManager() noexcept {
    if (const auto manager = std::dynamic_pointer_cast<platform::sdk::SDKManager>(m_SDKManager))
        ignoreErrors([&] { manager->Terminate(); });
    m_SDKManager.reset();
}

void clsFDT12BusinessObject::PrepareTermination() {
    FDT12Utils::TraceEnterFunction("clsFDT12BusinessObject::PrepareTermination");
    // Every step is tried on its own: a part that fails to end must not keep the others (above
    // all the job engine, whose timer would go on firing) attached to an ending instance.
    const auto endSet = [](std::shared_ptr<CDDComponents>& set) {
        if (!set)
            return;
        std::shared_ptr<IDataModelExtension> extension;
        ignoreErrors([&] {
            if (const auto kernel = set->DDKernel())
                extension = std::dynamic_pointer_cast<IDataModelExtension>(kernel->DataModel());
        });
        set->PrepareTermination();
        if (extension)
            ignoreErrors([&] { extension->ClosePandorra(); });
    };
    endSet(m_OnlineComponents);
    endSet(m_OfflineComponents);
    for (auto* watcher : {&m_OnlineWatcher, &m_OfflineWatcher}) {
        if (*watcher)
            ignoreErrors([&] { (*watcher)->Terminate(); });
        watcher->reset();
    }
    if (m_AuditTrail)
        ignoreErrors([&] { m_AuditTrail->Deinitialize(); });
    if (m_SingleStorage) {
        m_SingleStorage->DisConnect();
        m_SingleStorage.reset();
    }
    if (m_SDKManager) {
        ignoreErrors([&] {
            if (const auto link = std::dynamic_pointer_cast<ISDKManagerLink>(m_SDKManager))
                link->SetDtmSDK(nullptr);
        });
        terminateSdkManager();
    }
    m_ChannelCollection.reset();
    m_CommEventsSink.reset();
    m_OnlineComponents.reset();
    m_OfflineComponents.reset();
    if (m_XmlTester) {
        ignoreErrors([&] { m_XmlTester->DisConnect(); });
        m_XmlTester.reset();
    }
    if (m_JobEngine)
        m_JobEngine->Detach();
}

// ---- state, trace and notices -------------------------------------------------------------------

void clsFDT12BusinessObject::TraceFdtCall(const std::string& text) noexcept {
    ignoreErrors([&] {
        if (!m_OfflineComponents)
            return;
        const auto gui = m_OfflineComponents->DDGUI();
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->TraceText(kFdtCallLevel, "FDT-Call: " + text);
    });
}

void clsFDT12BusinessObject::traceFailure(const std::string& callName,
                                          const ComError& error) noexcept {
    ignoreErrors([&] {
        if (!m_OfflineComponents)
            return;
        const auto gui = m_OfflineComponents->DDGUI();
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->TraceText(kErrorLevel, callName + " failed: " + error.what());
    });
}

std::shared_ptr<platform::fdt::IDtmEvents> clsFDT12BusinessObject::frameEvents() const {
    return std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(m_ParentContainer);
}

void clsFDT12BusinessObject::NotifyFunctionsChanged() {
    if (const auto events = frameEvents())
        events->OnFunctionChanged(m_SystemTag);
}

void clsFDT12BusinessObject::notOffered(DtmEntry entry) const {
    const auto& point = dtmEntryPoint(entry);
    raiseNotImplemented(kSource, point.callName());
}

// ---- IDtm members that are not about starting the instance
// ---------------------------------------

bool clsFDT12BusinessObject::PrepareToDelete() {
    return guarded(DtmEntry::PrepareToDelete, false, [&] {
        bool answer = false;
        if (m_ActiveModalFunctionId == 0) {
            if (!m_OpenFunctions.empty())
                return false;
            m_DtmState = 9;
            if (m_OfflineComponents)
                if (const auto db = std::dynamic_pointer_cast<IDataBaseExtension>(
                        m_OfflineComponents->DDWorkerDB()))
                    db->SetIsDirty(false); // a deleted instance's data set counts as saved
            answer = true;
        }
        TraceFdtCall(std::string("IDtm::PrepareToDelete\r\nresult: ") +
                     (answer ? "True" : "False"));
        return answer;
    });
}

bool clsFDT12BusinessObject::PrepareToRelease() {
    return guarded(DtmEntry::PrepareToRelease, false, [&] {
        if (!m_OfflineComponents) {
            // No data set was ever built, so no job has anything to end: confirm at once.
            const auto events = frameEvents();
            terminateSdkManager();
            TraceFdtCall("Call of IDtmEvents::OnPreparedToRelease(" + m_SystemTag + ")");
            m_SDKFunctions.reset();
            m_ParentContainer.reset();
            if (events)
                events->OnPreparedToRelease(m_SystemTag);
            return true;
        }
        if (const auto db =
                std::dynamic_pointer_cast<IDataBaseExtension>(m_OfflineComponents->DDWorkerDB()))
            db->SetIsDirty(false);
        // The release job reaches the frame through the engine's own reference to its events.
        m_ParentContainer.reset();
        m_SDKFunctions.reset(); // read again from the DD folder by the next function list
        m_JobEngine->StartJob("PrepareToRelease", jkRelease);
        TraceFdtCall("IDtm::PrepareToRelease\r\nresult: True");
        return true;
    });
}

// ---- the other FDT interfaces
// ----------------------------------------------------------------------

bool clsFDT12BusinessObject::CancelAction(const std::string& invokeId) {
    return guarded(DtmEntry::CancelAction, false, [&] {
        bool answer = false;
        if (m_JobEngine->HasJob(invokeId)) {
            m_JobEngine->CancelJob(invokeId);
            answer = true;
        }
        TraceFdtCall(std::string("IDtmOnlineParameter_CancelAction\r\nresult: ") +
                     (answer ? "True" : "False"));
        return answer;
    });
}

// ---- IFdtEvents
// -----------------------------------------------------------------------------------

bool clsFDT12BusinessObject::OnChildParameterChanged(const std::string& systemTag) {
    TraceFdtCall("IFdtEvents_OnChildParameterChanged\r\nsystemTag: " + systemTag);
    return true;
}

bool clsFDT12BusinessObject::OnParameterChanged(const std::string& systemTag,
                                                const std::string& parameter) {
    if (parameter.empty())
        return true;
    // The frame's document replaces what the instance holds: what it does not name is no longer
    // known to be current. This stays so even when the write below is refused.
    GetOfflineComponents()->DDWorkerDB()->SetVariableAvailable(std::nullopt, false);
    SetParameters("FDT", parameter);
    TraceFdtCall("IFdtEvents_OnParameterChanged\r\nsystemTag: " + systemTag +
                 "\r\nparameter: " + parameter);
    return true;
}

// ---- IFdtCommunicationEvents
// ------------------------------------------------------------------------

void clsFDT12BusinessObject::OnAbort(const std::string& communicationReference) {
    if (const auto sink = m_CommEventsSink)
        sink->OnAbort(communicationReference);
}

void clsFDT12BusinessObject::OnConnectResponse(const std::string& invokeId,
                                               const std::string& response) {
    if (const auto sink = m_CommEventsSink)
        sink->OnConnectResponse(invokeId, response);
}

void clsFDT12BusinessObject::OnDisconnectResponse(const std::string& invokeId,
                                                  const std::string& response) {
    if (const auto sink = m_CommEventsSink)
        sink->OnDisconnectResponse(invokeId, response);
}

void clsFDT12BusinessObject::OnTransactionResponse(const std::string& invokeId,
                                                   const std::string& response) {
    if (const auto sink = m_CommEventsSink)
        sink->OnTransactionResponse(invokeId, response);
}

// ---- IFdtModelProvider
// ------------------------------------------------------------------------------

std::string clsFDT12BusinessObject::LocalVersion() {
    // "1.04.0189" and "1.4.189" both give "1.4.189": each number loses its leading zeros.
    const std::string version = LibraryInfo::version();
    std::string text;
    std::size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const auto end = version.find('.', start);
        const auto piece = version.substr(start, end == std::string::npos ? end : end - start);
        unsigned number = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), number);
        text += (part ? "." : "") + std::to_string(number);
        if (end == std::string::npos)
            start = version.size();
        else
            start = end + 1;
    }
    return text;
}

std::shared_ptr<CDDComponents> clsFDT12BusinessObject::OnlineComponentsObject() {
    if (!m_OnlineComponents)
        GetOnlineComponents();
    return m_OnlineComponents;
}

std::shared_ptr<CDDComponents> clsFDT12BusinessObject::OfflineComponentsObject() {
    GetOfflineComponents();
    return m_OfflineComponents;
}

std::shared_ptr<platform::hart::KernelInformation> clsFDT12BusinessObject::InformationObject() {
    return GetKernelInformation();
}

bool clsFDT12BusinessObject::PrmUseLongTag() {
    if (!m_Params)
        makeParams();
    return m_Params->PrmUseLongTag();
}

// ---- the open user interfaces, for the job engine's release -------------------------------------

std::vector<std::string> clsFDT12BusinessObject::OpenFunctionIds() {
    std::vector<std::string> ids;
    for (std::int32_t i = 1; i <= m_OpenFunctions.count(); ++i)
        if (const auto key = m_OpenFunctions.keyOf(i))
            ids.emplace_back(*key);
    return ids;
}

// ---- the job engine and the command channel
// ------------------------------------------------------

void clsFDT12BusinessObject::AbortOnlineJobs() {
    m_JobEngine->AbortOnlineJobs();
}

void clsFDT12BusinessObject::CancelOnlineJobs() {
    m_JobEngine->CancelOnlineJobs();
}

} // namespace lib
