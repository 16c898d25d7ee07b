#include "Lib/dtm/DtmComponentSets.h"

#include "Lib/dtm/DeferredMessageObject.h"
#include "Lib/dtm/FunctionSources.h"
#include "Lib/dtm/IDataModelExtension.h"
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/common/CAuditTrailManager.h"
#include "Lib/common/CDDBOWatcher.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/interfaces/IMessageObject.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDSiStorManager.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/RefreshDefaults.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDVariableType.h"
#include "platform/hart/IDDDataModel.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/sdk/SDKManager.h"
#include "platform/win/GeoId.h"
#include "platform/win/MessageBox.h"

#include <utility>

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDComponents;

constexpr char kSource[] = "clsFDT12BusinessObject";
/// The error a failed build raises to its caller.
constexpr HRESULT kInstanciationError = static_cast<HRESULT>(0x80045002u);
constexpr char kInstanciationTitle[] = "DTM Instanciation Error";

DDObjectRef hostVariable(const char* name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

std::shared_ptr<CDDComponents> newSet(const std::string& ddClass) {
    auto set = platform::com::CreateObjectAs<CDDComponents>(CDDComponents::ProgID);
    set->SetDataModelClass(ddClass + ".DDDataModel");
    set->SetKernelExtensionClass(std::string(clsSecureKernel::ProgID));
    set->SetCommWrapperClass(std::string(CDDCommWrapper::ProgID));
    return set;
}

void writeInterfaceVersion(IDDComponents& set, bool privateDialogs) {
    const auto kernel = set.DDKernel();
    kernel->WriteVariable(hostVariable("__TSY__InterfaceVersion"), Variant(std::int32_t{1}));
    kernel->WriteVariable(hostVariable("__TSY__PRIVATEDIALOGENABLED"),
                          Variant(static_cast<std::int16_t>(privateDialogs ? 1 : 0)));
}

void markSynchronised(IDDComponents& set, bool synchronised) {
    if (const auto db = std::dynamic_pointer_cast<IDataBaseExtension>(set.DDWorkerDB())) {
        db->SetIsSynchronized(synchronised);
        db->SetIsDirty(false);
    }
}

} // namespace

DtmComponentSets::DtmComponentSets(clsFDT12BusinessObject& owner) : m_owner(owner) {}

DtmComponentSets::~DtmComponentSets() = default;

CPlinthParams& DtmComponentSets::params() {
    if (!m_Params)
        makeParams();
    return *m_Params;
}

bool DtmComponentSets::PrmUseLongTag() {
    return params().PrmUseLongTag();
}

void DtmComponentSets::makeParams() {
    m_Params = std::make_shared<CPlinthParams>();
    m_Params->Initialize(m_DDClass);
    modEventDispatcher::SetMessageFilterSetting(m_Params->PrmDispatchMessageFilterMethod());
}

void DtmComponentSets::setKernelFlags(IDDComponents& set, bool online) {
    const auto kernel = std::dynamic_pointer_cast<CHARTKernel>(set.DDKernel());
    if (!kernel)
        throw ComError(E_NOINTERFACE, kSource, "the component set's kernel is not the library's");
    kernel->SetForceReadInvalidVariables(m_Params->PrmForceReadInvalidVariables());
    kernel->SetWriteAllVariablesAfterEdit(online && m_Params->PrmWriteAllVariablesAfterEdit());
    kernel->SetAutoDetectStaticObjects(m_Params->PrmAutoDetectStaticObjects());
    kernel->SetOptimizeStaticRelations(m_Params->PrmOptimizeStaticRelations());
    kernel->SetDetectConditionalObjects(m_Params->PrmDetectConditionalObjects());
    kernel->SetSystemTag(m_owner.lifeCycle().systemTag());
    kernel->SetDataSetRole(online ? kOnlineDataSet : kOfflineDataSet);
    if (m_AuditTrail)
        kernel->SetAuditTrail(m_AuditTrail);
}

void DtmComponentSets::attachJobEngine() {
    auto& life = m_owner.lifeCycle();
    life.jobEngine().Attach(life.systemTag(), m_owner.shared_from_this(), life.frameEvents(),
                            m_Params);
}

void DtmComponentSets::failedBuild(const ComError& error) {
    const std::string what =
        "Component Model: Class " + m_DDClass + ".DDDataModel creation failed!";
    platform::win::MessageBox::show(kInstanciationTitle,
                                    what + "\r\n(Error = " + std::to_string(error.number()) +
                                        " - " + error.description() + ")",
                                    platform::win::MB_ICONERROR);
    throw ComError(kInstanciationError, kSource, what);
}

std::shared_ptr<IDDComponents> DtmComponentSets::GetOfflineComponents() {
    if (!m_Params)
        makeParams();
    if (!m_OfflineComponents) {
        try {
            buildOfflineSet();
        } catch (const std::exception&) {
            const auto error = currentError();
            // Whatever was built ends with the failed build, so that no half-wired set stays and
            // the next request starts from scratch.
            endSets();
            failedBuild(error);
        }
    }
    const auto& schemaPath = m_owner.lifeCycle().schemaPath();
    if (auto* tester = m_owner.lifeCycle().xmlTester();
        tester && !tester->IsInitialized() && !schemaPath.empty())
        tester->Init(schemaPath, m_OfflineComponents->DDGUI()->TraceObject());
    return m_OfflineComponents;
}

std::shared_ptr<CDDComponents> DtmComponentSets::buildOfflineSet() {
    // Only a DD library the DTM's key lists may be loaded: the class name comes from the frame's
    // document or a stored instance, and names the code that would run in this process.
    const auto ddKey =
        platform::registry::RegistryAccess().KeyFromPath(RegUtil::dataModelKeyPath(m_DDClass));
    if (m_DDClass.empty() || !ddKey)
        throw ComError(kCannotCreateObject, kSource,
                       "the DD library '" + m_DDClass + "' is not registered with the DTM");

    // Stored at once: the rest of the build asks for it again (language, job engine, online set).
    m_OfflineComponents = newSet(m_DDClass);
    const auto set = m_OfflineComponents;
    m_owner.functions().SetNonPrintableStdFuncs(
        FunctionSources::BuildNonPrintableList(m_Params->PrmNonPrintableStdFuncs()));
    set->Initialize(/*SecureKernel=*/true);
    setKernelFlags(*set, /*online=*/false);

    const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(set->DDDTMGUI());
    makeMessageObject(set, gui);
    if (gui)
        gui->SetPrivateDialogsEnabled(m_owner.lifeCycle().privateDialogsEnabled());
    if (const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(set->DDWorkerDB())) {
        db->SetDataSetRole(kOfflineDataSet);
        db->InitUnitTable();
        db->SetParams(m_Params);
    }
    const auto comm = std::dynamic_pointer_cast<IFDTCommWrapper>(set->HARTComm());
    if (comm)
        comm->SetFDTModelProvider(m_owner.shared_from_this());
    m_owner.SetLanguage(m_owner.lifeCycle().languageLcid());
    set->DDWorkerDB()->SetVariableAvailable(std::nullopt, true);
    ignoreErrors([&] {
        FDT12Utils::RestoreVariables(
            m_owner.persistence().offlineItems(), *set->DDWorkerDB(),
            m_owner.persistence().dataSetGiverInference(*set->DDWorkerDB()));
    });
    ignoreErrors([&] {
        std::int32_t polling = 0;
        std::string tag;
        std::string longAddress;
        set->HARTComm()->GetAddressInformation(polling, tag, longAddress);
        bool same = false;
        ignoreErrors([&] {
            same = m_owner.persistence().offlineItems().item("POLLADDRESS")->data.toInt32() ==
                       polling &&
                   m_owner.persistence().offlineItems().item("TAGNAME")->data.toString() == tag;
        });
        if (!same)
            set->HARTComm()->SetAddressInformation(
                m_owner.persistence().offlineItems().item("POLLADDRESS")->data.toInt32(),
                m_owner.persistence().offlineItems().item("TAGNAME")->data.toString(), "");
    });
    markSynchronised(*set, false);
    set->HARTComm()->SetEmulate(true);
    set->SetUpDownloadMenuName(
        TextBeforeOptions(GetKernelInformation()->MenuName(kUpDownloadMenuNumber)));
    // Attaching asks for the online set: it is built now.
    attachJobEngine();
    writeInterfaceVersion(*set, m_owner.lifeCycle().privateDialogsEnabled());
    SetReconnectRetryNo(*set);
    ApplyRefreshDefaults();
    connectSdkManager();
    SetHostLocale(*set);
    modFDTDataModel::SetDataSetState(set, m_owner.persistence().dataSetStateToRestore());
    modFDTDataModel::SetStorageState(set, m_owner.persistence().storageStateToRestore());
    return set;
}

void DtmComponentSets::makeMessageObject(const std::shared_ptr<CDDComponents>& set,
                                         const std::shared_ptr<CDDDTMGUI>& gui) {
    // The control library is loaded only when a message needs it. It may be absent (a frame
    // without user interface) or fail to load: the stand-in then sends the messages to the frame,
    // so that none is answered without the user.
    m_MessageObject = std::make_shared<DeferredMessageObject>(std::string(kMessageObjectProgID));
    std::shared_ptr<clsFdtDialogProvider> provider;
    ignoreErrors([&] {
        provider = std::make_shared<clsFdtDialogProvider>();
        provider->Initialize(m_owner.shared_from_this());
    });
    if (m_MessageObject && provider)
        ignoreErrors([&] {
            if (const auto message = std::dynamic_pointer_cast<IMessageObject>(m_MessageObject))
                message->SetFdtDialog(provider);
        });
    if (!m_MessageObject || !gui)
        return;
    gui->SetMessageControl(m_MessageObject);
    m_MessageObject->SetComponentModel(set);
    m_OfflineWatcher = std::make_shared<CDDBOWatcher>();
    m_OfflineWatcher->Initialize(m_owner.shared_from_this(), set, kOfflineDataSet);
    gui->RegisterCtrl(m_OfflineWatcher);
}

void DtmComponentSets::connectSdkManager() {
    // The device SDK manager is optional: without one installed the instance goes on silently.
    ignoreErrors(
        [&] { m_SDKManager = platform::com::CreateObject(platform::sdk::SDKManager::ProgID); });
    if (!m_SDKManager)
        return;
    platform::com::ObjectPtr self = m_owner.shared_from_this();
    ignoreErrors([&] {
        if (const auto link = std::dynamic_pointer_cast<ISDKManagerLink>(m_SDKManager))
            link->SetDtmSDK(self);
    });
    const auto manager = std::dynamic_pointer_cast<platform::sdk::SDKManager>(m_SDKManager);
    if (!manager)
        throw ComError(platform::com::kTypeMismatch, kSource,
                       "the device SDK manager does not offer its members");
    bool flag = true;
    manager->attach(self, flag);
    manager->SetPersistentData(m_owner.persistence().sdkManagerData());
    if (m_OnlineComponents)
        if (const auto channel =
                std::dynamic_pointer_cast<CDDCommWrapper>(m_OnlineComponents->HARTComm()))
            channel->SetSdkManager(m_SDKManager);
}

std::shared_ptr<IDDComponents> DtmComponentSets::GetOnlineComponents() {
    if (!m_OfflineComponents)
        GetOfflineComponents();
    if (!m_OnlineComponents) {
        try {
            buildOnlineSet();
        } catch (const std::exception&) {
            if (const auto set = std::exchange(m_OnlineComponents, nullptr))
                set->PrepareTermination();
            throw;
        }
    }
    return m_OnlineComponents;
}

void DtmComponentSets::buildOnlineSet() {
    m_OnlineComponents = newSet(m_DDClass);
    const auto set = m_OnlineComponents;
    set->Initialize(/*SecureKernel=*/true);
    setKernelFlags(*set, /*online=*/true);

    const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(set->DDDTMGUI());
    if (gui) {
        if (const auto offlineGui =
                std::dynamic_pointer_cast<CDDDTMGUI>(m_OfflineComponents->DDDTMGUI()))
            gui->SetMessageControl(offlineGui->MessageControl());
        gui->SetPrivateDialogsEnabled(m_owner.lifeCycle().privateDialogsEnabled());
    }
    m_OnlineWatcher = std::make_shared<CDDBOWatcher>();
    m_OnlineWatcher->Initialize(m_owner.shared_from_this(), set, kOnlineDataSet);
    if (gui)
        gui->RegisterCtrl(m_OnlineWatcher);
    m_owner.SetLanguage(m_owner.lifeCycle().languageLcid());
    const auto db = set->DDWorkerDB();
    db->SetVariableAvailable(std::nullopt, false);
    // The record holds what the device gave, also where older files do not say so.
    FDT12Utils::RestoreVariables(
        m_owner.persistence().onlineItems(), *db,
        [](const platform::hart::DDVariable&) { return platform::hart::ValueGiver::Device; });
    markSynchronised(*set, true);
    set->HARTComm()->SetEmulate(true);
    set->SetUpDownloadMenuName(
        TextBeforeOptions(GetKernelInformation()->MenuName(kUpDownloadMenuNumber)));
    const auto onlineDb = std::dynamic_pointer_cast<CDDWorkerDB>(db);
    if (onlineDb) {
        onlineDb->SetDataSetRole(kOnlineDataSet);
        onlineDb->InitUnitTable();
    }

    m_SingleStorage = std::make_shared<CDDSiStorManager>();
    m_SingleStorage->Initialize(m_OfflineComponents, set);
    const auto offlineDb =
        std::dynamic_pointer_cast<CDDWorkerDB>(m_OfflineComponents->DDWorkerDB());
    if (onlineDb)
        onlineDb->SetSingleStorageManager(m_SingleStorage);
    if (offlineDb) {
        offlineDb->SetSingleStorageManager(m_SingleStorage);
        for (const auto& item : offlineDb->GetSingleStorageItems()) {
            const auto entry = offlineDb->ReadObject(item);
            if (!entry)
                continue;
            ignoreErrors([&] { m_SingleStorage->Update(kOfflineDataSet, *entry); });
            ignoreErrors([&] { db->SetVariableAvailable(item, true); });
        }
    }

    if (const auto comm = std::dynamic_pointer_cast<IFDTCommWrapper>(set->HARTComm()))
        comm->SetFDTModelProvider(m_owner.shared_from_this());
    writeInterfaceVersion(*set, m_owner.lifeCycle().privateDialogsEnabled());
    std::optional<platform::hart::DDVariable> busCategory;
    ignoreErrors([&] {
        busCategory =
            m_OfflineComponents->DDKernel()->GetVariable(hostVariable("__TSY__BUSCATEGORY"));
    });
    if (busCategory)
        db->WriteValue(hostVariable("__TSY__BUSCATEGORY"), busCategory->Value());
    SetReconnectRetryNo(*set);
    SetHostLocale(*set);
    if (const auto channel = std::dynamic_pointer_cast<CDDCommWrapper>(set->HARTComm()))
        channel->SetSdkManager(m_SDKManager);
    attachJobEngine();
}

void DtmComponentSets::renewAuditTrail() {
    // One manager per instance: another instance's Config or end never changes this one's audit.
    if (m_AuditTrail)
        ignoreErrors([&] { m_AuditTrail->Deinitialize(); });
    m_AuditTrail = std::make_shared<CAuditTrailManager>();
    m_AuditTrail->Initialize(m_owner.shared_from_this(), params().PrmAuditTrailMode());
    for (const auto& set : {m_OfflineComponents, m_OnlineComponents})
        if (set)
            if (const auto kernel = std::dynamic_pointer_cast<CHARTKernel>(set->DDKernel()))
                kernel->SetAuditTrail(m_AuditTrail);
    m_owner.lifeCycle().jobEngine().SetAuditTrail(m_AuditTrail);
}

void DtmComponentSets::terminateSdkManager() noexcept {
    if (const auto manager = std::dynamic_pointer_cast<platform::sdk::SDKManager>(m_SDKManager))
        ignoreErrors([&] { manager->Terminate(); });
    m_SDKManager.reset();
}

void DtmComponentSets::terminate() noexcept {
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
    m_OnlineComponents.reset();
    m_OfflineComponents.reset();
    m_MessageObject.reset();
}

void DtmComponentSets::endSets() noexcept {
    for (auto* watcher : {&m_OnlineWatcher, &m_OfflineWatcher}) {
        if (*watcher)
            ignoreErrors([&] { (*watcher)->Terminate(); });
        watcher->reset();
    }
    if (const auto storage = std::exchange(m_SingleStorage, nullptr))
        storage->DisConnect();
    for (auto* set : {&m_OnlineComponents, &m_OfflineComponents})
        if (const auto ending = std::exchange(*set, nullptr))
            ending->PrepareTermination();
    m_MessageObject.reset();
}

std::shared_ptr<platform::hart::KernelInformation> DtmComponentSets::GetKernelInformation() {
    if (!m_KernelInformation) {
        m_KernelInformation = platform::com::CreateObjectAs<platform::hart::KernelInformation>(
            m_DDClass + ".KernelInformation");
        makeParams();
    }
    return m_KernelInformation;
}

void DtmComponentSets::ApplyRefreshDefaults() {
    applyRefreshDefaults(*m_OfflineComponents, *m_Params);
}

void DtmComponentSets::SetReconnectRetryNo(IDDComponents& set) {
    const auto db = set.DDWorkerDB();
    auto entry = db->ReadObject(hostVariable("__TSY__TSYsingleStorage_RECONNECTRETRYNO"));
    if (!entry)
        throw ComError(E_FAIL, kSource, "the DD has no __TSY__TSYsingleStorage_RECONNECTRETRYNO");
    auto& variable = entry->MakeVariable();
    const Variant retries(m_Params->PrmReconnectRetryNo());
    variable.SetDefaultValue(retries);
    variable.SetValue(retries);
    db->WriteObject(*entry);
}

void DtmComponentSets::SetHostLocale(IDDComponents& set) {
    std::int16_t nation = 0;
    ignoreErrors([&] {
        nation = Variant(platform::win::GetUserGeoID(platform::win::GEOCLASS_NATION)).toInt16();
    });
    set.DDWorkerDB()->WriteValue(hostVariable("__TSY__HostLocale"), Variant(nation));
}

} // namespace lib
