#pragma once

#include "Lib/common/FunctionInvoker.h"
#include "Lib/common/PlatformNames.h"
#include "Lib/common/clsFDT12PersistData.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "Lib/common/interfaces/IComponentProvider.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/dtm/DtmEntryPoints.h"
#include "Lib/dtm/IDtmSDK.h"
#include "Lib/dtm/IDtmSDK2.h"
#include "Lib/dtm/IInternalFDT12Util.h"
#include "Lib/dtm/clsDTMFunction.h"
#include "platform/com/Collection.h"
#include "platform/com/Persistable.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmActiveXInformation.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IDtmDiagnosis.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmImportExport.h"
#include "platform/fdt/IDtmInformation.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/fdt/IDtmParameter.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/fdt/IFdtEvents.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/WorkerDBEntry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::fdt {
class IDtmEvents;
}

namespace platform::com {
class PropertyBag;
}

namespace platform::hart {
class DDList;
class DDObjectRef;
class IDDComponents;
} // namespace platform::hart

namespace lib {

class CAsnycDataHandler;
class CAuditTrailManager;
class CDDBOWatcher;
class CDDSiStorManager;
class CPlinthParams;
class CXMLTester;
class clsDiagnosis;

/// The DTM: one object per DTM instance of the frame's project, created by the frame by its
/// ProgID. It keeps the instance's lifecycle state (DtmState), builds and ends the instance's two
/// component sets (the offline data set and the online device image), owns the job engine that
/// runs the instance's long operations, and answers the frame's FDT calls by driving them.
///
/// Every FDT entry point reads the DtmState first (see DtmEntryPoints) and answers False, an
/// empty text or no object when the state does not allow the call; an error of the parts it calls
/// is trapped and traced and gives the same answer, so no error reaches the frame from it, except
/// from GetInformation, GetChannels, GetDeviceStatus and the online Compare, which hand such an
/// error to the frame as the error of the call (a missing template, an unreadable DD file). The
/// library's own inward interfaces (model provider, callbacks of the controls, the job engine's
/// and the command channel's owner interfaces, the SDK bridge) do not look at the state.
///
/// Made by std::make_shared (the class registry does) while a dispatcher is installed on the
/// thread: the job engine starts its timer with the object. The frame owns the object; when the
/// last reference goes, the termination step runs, the instance's temporary files are deleted
/// and the job engine, detached, goes with it, so none of its timers reaches the ended object.
class clsFDT12BusinessObject : public platform::fdt::IDtm,
                               public platform::fdt::IDtmInformation,
                               public platform::fdt::IDtmChannel,
                               public platform::fdt::IDtmActiveXInformation,
                               public platform::fdt::IDtmOnlineParameter,
                               public platform::fdt::IDtmParameter,
                               public platform::fdt::IDtmDocumentation,
                               public platform::fdt::IDtmDiagnosis,
                               public platform::fdt::IDtmOnlineDiagnosis,
                               public platform::fdt::IDtmImportExport,
                               public platform::fdt::IFdtEvents,
                               public platform::fdt::IFdtCommunicationEvents,
                               public IFdtModelProvider,
                               public IComponentProvider,
                               public IActiveXCallBack,
                               public IDtmSDK,
                               public IDtmSDK2,
                               public IInternalFDT12Util,
                               public JobEngineOwner,
                               public BusinessObjectLink,
                               public FunctionInvoker,
                               public platform::com::Persistable,
                               public std::enable_shared_from_this<clsFDT12BusinessObject> {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.clsFDT12BusinessObject";
    /// The DTM's key; one sub-key per DD library.
    static constexpr std::string_view DtmKey =
        "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301";

    /// Raises ComError E_UNEXPECTED when no dispatcher is installed on the thread.
    clsFDT12BusinessObject();
    ~clsFDT12BusinessObject() override;
    clsFDT12BusinessObject(const clsFDT12BusinessObject&) = delete;
    clsFDT12BusinessObject& operator=(const clsFDT12BusinessObject&) = delete;

    // ---- IDtm ---------------------------------------------------------------------------------
    bool Environment(const std::string& systemTag,
                     const std::shared_ptr<platform::fdt::IFdtContainer>& container) override;
    bool InitNew(const std::string& deviceType) override;
    bool Config(const std::string& userInformation) override;
    bool SetCommunication(
        const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) override;
    bool PrepareToReleaseCommunication() override;
    bool ReleaseCommunication() override;
    bool PrepareToDelete() override;
    bool PrepareToRelease() override;
    bool PrivateDialogEnabled(bool enabled) override;
    bool SetLanguage(std::int32_t languageId) override;
    std::string GetFunctions(const std::string& operationState) override;
    bool InvokeFunctionRequest(const std::string& invokeId,
                               const std::string& functionCall) override;

    // ---- the other FDT interfaces of the DTM ----------------------------------------------------
    std::string GetInformation() override;
    std::shared_ptr<platform::fdt::IFdtChannelCollection> GetChannels() override;
    std::string GetActiveXGuid(const std::string& functionCall) override;
    std::string GetActiveXProgId(const std::string& functionCall) override;
    bool CancelAction(const std::string& invokeId) override;
    bool DownloadRequest(const std::string& invokeId, const std::string& parameterPath) override;
    bool UploadRequest(const std::string& invokeId, const std::string& parameterPath) override;
    std::string GetParameters(const std::string& parameterPath) override;
    bool SetParameters(const std::string& parameterPath, const std::string& xmlDocument) override;
    std::string GetDocumentation(const std::string& functionCall) override;
    bool Verify() override;
    bool InitCompare(const std::string& systemTag) override;
    /// IDtmDiagnosis::Compare; the online compare is IDtmOnlineDiagnosis::Compare.
    bool Compare() override;
    bool ReleaseCompare() override;
    std::string GetDeviceStatus() override;
    bool Export(const std::shared_ptr<platform::com::Stream>& stream) override;
    bool Import(const std::shared_ptr<platform::com::Stream>& stream) override;

    // ---- IFdtEvents: notices of the frame -------------------------------------------------------
    bool OnChildParameterChanged(const std::string& systemTag) override;
    bool OnParameterChanged(const std::string& systemTag, const std::string& parameter) override;
    bool OnLockDataSet(const std::string& systemTag, const std::string& userName) override;
    bool OnUnlockDataSet(const std::string& systemTag, const std::string& userName) override;

    // ---- IFdtCommunicationEvents: passed on to the scheduler that registered -------------------
    void OnAbort(const std::string& communicationReference) override;
    void OnConnectResponse(const std::string& invokeId, const std::string& response) override;
    void OnDisconnectResponse(const std::string& invokeId, const std::string& response) override;
    void OnTransactionResponse(const std::string& invokeId, const std::string& response) override;

    // ---- IFdtModelProvider / IComponentProvider -----------------------------------------------
    std::string systemTag() override { return m_SystemTag; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override {
        return m_ParentContainer;
    }
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override { return m_ParentComm; }
    std::string SchemaPath() override { return m_SchemaPath; }
    bool PrivateDialogsEnabled() override { return m_PrivateDialogsEnabled; }
    /// The library's version as "major.minor.revision", each number without leading zeros.
    std::string LocalVersion() override;
    /// The sets are built on the first request; errors of the build reach the caller.
    std::shared_ptr<CDDComponents> OnlineComponentsObject() override;
    std::shared_ptr<CDDComponents> OfflineComponentsObject() override;
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override;
    ObjectPtr SdkManager() override { return m_SDKManager; }

    // ---- IActiveXCallBack: the user interfaces of the instance ---------------------------------
    bool ActiveXControlInit(std::int32_t FunctionID) override;
    bool ActiveXControlRelease(std::int32_t FunctionID) override;
    bool AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) override;
    bool AXRelease(std::int32_t FunctionID, const std::string& InvokeID) override;

    // ---- IDtmSDK / IDtmSDK2: the device SDK manager reaches the frame through the instance ------
    bool StartFunction(std::int32_t lFunctionID) override;
    std::string GetInstanceRelatedPath() override;
    std::string GetProjectRelatedPath() override;
    void OnProgress(const std::string& bstrTitle, std::int16_t sValue, bool bEnabled) override;
    void OnErrorMessage(const std::string& bstrMessage) override;
    std::string UserDialog(const std::string& bstrXMLDoc) override;
    bool StopFunction(std::int32_t lFunctionID, const std::string& strInvokeId) override;

    // ---- IInternalFDT12Util ---------------------------------------------------------------------
    Variant GetPersistentData() override;
    void SetPersistentData(const Variant& data) override;
    void PrepareForcedDestruction() override {}

    // ---- Persistable: the instance in the frame's property bag ----------------------------------
    std::string PersistProgID() const override { return std::string(ProgID); }
    /// Loads the instance's stored data; the sets take it when they are built. The whole bag is
    /// read before anything changes: a bag that cannot be read raises 0x80041005, an unknown
    /// layout version 0x80041006 (both from "Framewright Intern"), and the instance stays as it
    /// was. Moves the DtmState to 3 (loaded) from 0, 1, 2 and 11.
    void Class_ReadProperties(const platform::com::PropertyBag& bag) override;
    /// Saves the instance's data: from the live sets (which marks the data set saved and tells
    /// the frame the parameters), or, before they are built, the data it was loaded with.
    void Class_WriteProperties(platform::com::PropertyBag& bag) override;

    // ---- JobEngineOwner / BusinessObjectLink: the library's parts drive the instance ------------
    std::int32_t DtmState() override { return m_DtmState; }
    /// Stores the number; no transition is checked. A job step waiting for the change runs at once.
    void SetDtmState(std::int32_t state) override;
    void WakeJobEngine() override;
    std::vector<std::string> OpenFunctionIds() override;
    bool BeginOnlineAction(const std::string& invokeId, std::int32_t kind) override;
    void EndOnlineAction(const std::string& invokeId, std::int32_t kind, bool success) override;
    /// Ends everything the builds wired together; every step is tried, and the job engine is
    /// detached whatever failed before. A second call finds almost nothing left to do.
    void PrepareTermination() override;
    void SetCommEventsSink(
        const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) override {
        m_CommEventsSink = sink;
    }
    void AbortOnlineJobs() override;
    void CancelOnlineJobs() override;

    // ---- FunctionInvoker ------------------------------------------------------------------------
    /// -1 queues a reconnect and -2 a refresh under `invokeId`; any other function is opened by
    /// the frame (IFdtActiveX), which is asked with the function's function-call document. False
    /// without a container; a container without IFdtActiveX fails the call (type mismatch).
    bool InvokeFunction(std::int32_t functionId, const std::string& invokeId) override;

    // ---- public members of the class ------------------------------------------------------------
    /// The comparison prepared by IDtmDiagnosis::InitCompare; nullptr when none is.
    std::shared_ptr<clsDiagnosis> DiagnosisComponent() const { return m_DiagnosisComponent; }
    /// Whether parameter documents carry the long tag (configuration UseLongTag).
    bool PrmUseLongTag();
    /// The device's status read fresh from the device: the status-information element (empty
    /// when no status bit is set) and, in `statusFlag`, "ok", "warning" or "error". Without the
    /// online set or a connection it holds the one entry "Error0000" "No Connection". Does not
    /// look at the DtmState; errors of the command-48 evaluation reach the caller.
    std::string GetCurrentDeviceStatus(std::string& statusFlag);

    // ---- inside the library ---------------------------------------------------------------------
    /// German, English and French: the languages of a DD folder without a list of its own.
    static inline const std::vector<std::int32_t> kDefaultLanguages = {1031, 1033, 1036};
    /// The DD folder's "DtmSupportedLanguages.xml": missing (or empty), no readable XML, or the
    /// language ids it lists in its order, leaving out what is no whole non-zero number.
    struct LanguageList {
        enum class Kind { Missing, Broken, Listed } kind;
        std::vector<std::int32_t> ids;
    };
    static LanguageList ReadSupportedLanguages(platform::hart::KernelInformation& information);
    /// The id of the function whose modal user interface is open (0 when none), kept in 16 bits.
    std::int16_t ActiveModalFunctionId() const noexcept {
        return static_cast<std::int16_t>(m_ActiveModalFunctionId);
    }
    void SetActiveModalFunctionId(std::int16_t id) noexcept { m_ActiveModalFunctionId = id; }
    /// An instance never configured counts as observer.
    bool IsObserver() const noexcept { return m_UserLevel == 0; }
    bool IsUserRoleSufficient() const noexcept { return !IsObserver(); }
    /// Writes "FDT-Call: " + `text` at level 0 to the offline GUI bridge's trace; dropped until
    /// the offline set exists. Never raises.
    void TraceFdtCall(const std::string& text) noexcept;
    /// Tells the frame (IDtmEvents::OnFunctionChanged) that the function list changed; nothing
    /// when the container does not offer IDtmEvents. The frame's errors pass.
    void NotifyFunctionsChanged();
    /// Makes a new empty file in the temporary folder (named "TSY", random characters and
    /// `extension`) that the instance deletes when it ends; these are the only files it deletes.
    /// Raises ComError E_FAIL when the file cannot be made.
    std::filesystem::path CreateTempFile(std::string_view extension);
    /// The frame-event interface of the container; nullptr without container or interface.
    std::shared_ptr<platform::fdt::IDtmEvents> frameEvents() const;
    /// The instance's audit-trail manager, made by Config; nullptr before.
    std::shared_ptr<CAuditTrailManager> AuditTrailManager() const { return m_AuditTrail; }
    /// The user level Config read: 0 observer, 1 operator, 2 maintenance, 3 planning engineer.
    std::int32_t UserLevel() const noexcept { return m_UserLevel; }

    /// The offline set, building both sets on the first call. A failed build shows the user
    /// "DTM Instanciation Error" and raises 0x80045002.
    std::shared_ptr<platform::hart::IDDComponents> GetOfflineComponents();
    /// The online set, building it (the offline set first) when it is missing.
    std::shared_ptr<platform::hart::IDDComponents> GetOnlineComponents();
    /// The DD library's information object, made on the first call.
    std::shared_ptr<platform::hart::KernelInformation> GetKernelInformation();
    /// Writes the user information Config read into the host variables of the sets, once.
    void WriteUserInformation();

protected:
    /// IDtmOnlineDiagnosis::Compare.
    std::string OnlineCompare() override;

private:
    /// The guard of every FDT entry point: refuses a state the entry point does not accept with
    /// `refusal`, runs `work` otherwise, and turns an error of `work` into a trace line and
    /// `refusal`.
    template <class Answer, class Work>
    Answer guarded(DtmEntry entry, Answer refusal, Work&& work) noexcept;
    /// Raises E_NOTIMPL naming the entry point: the instance does not offer it yet.
    [[noreturn]] void notOffered(DtmEntry entry) const;
    void traceFailure(const std::string& callName, const ComError& error) noexcept;

    // Building the sets (clsFDT12BusinessObjectComponents.cpp).
    std::shared_ptr<CDDComponents> buildOfflineSet();
    void buildOnlineSet();
    void setKernelFlags(platform::hart::IDDComponents& set, bool online);
    void ApplyRefreshDefaults();
    void SetReconnectRetryNo(platform::hart::IDDComponents& set);
    void SetHostLocale(platform::hart::IDDComponents& set);
    void attachJobEngine();
    /// Creates the optional device SDK manager and ties it to the instance and its online channel.
    void connectSdkManager();
    /// Ends the SDK manager (its own failure is ignored) and lets it go.
    void terminateSdkManager() noexcept;
    void makeParams();
    /// Ends both sets, their watchers and the single-storage link, and forgets them.
    void endSets() noexcept;
    /// The failure path of a build: the user's message box, then 0x80045002.
    [[noreturn]] void failedBuild(const ComError& error);

    // The frame's channel and online requests (clsFDT12BusinessObjectCommunication.cpp).
    /// UploadRequest and DownloadRequest: queue the transfer (after a connect when the device is
    /// not connected) unless a modal function runs or the user is an observer.
    bool requestTransfer(DtmEntry entry, const std::string& invokeId, std::int32_t kind);
    /// The online set's `__TSY__DTMOnlineState`; 0 without the set or when it cannot be read.
    std::int32_t DeviceOnlineState();

    // Environment, InitNew, Config (clsFDT12BusinessObjectStart.cpp).
    bool registeredDtmKey() const;
    void renewAuditTrail();

    // The frame's data-set lock (clsFDT12BusinessObjectLock.cpp). The instance needs it while a
    // user interface is open or an online action runs; it is asked for by the first of them and
    // given back (after a save request) by the last, and only when the frame granted it. A
    // release after nothing changed (a refused write) asks for no save.
    bool lockDataSet();
    bool unlockDataSet(bool requestSave = true);
    bool needsDataSet() const { return !m_OpenFunctions.empty() || !m_OnlineActions.empty(); }
    /// Writes `value` into `__TSY__DATASETLOCKSTATE` of each existing set.
    void writeLockState(std::int16_t value);
    /// Writes and shows `__TSY__ONLINEACTIONSTATE` of the online set.
    void writeOnlineActionState(std::int32_t value);

    // ---- Information, channels, device status and online compare
    // (clsFDT12BusinessObjectInformation.cpp, clsFDT12BusinessObjectChannels.cpp,
    // clsFDT12BusinessObjectStatus.cpp).
    /// The guard of the entry points whose errors reach the frame as the call's error: refuses a
    /// state the entry point does not accept with `refusal`, runs `work` otherwise.
    template <class Answer, class Work>
    Answer stateChecked(DtmEntry entry, Answer refusal, Work&& work);
    std::string GetLibraryInformation();
    /// One device-type entry for the DTM key's sub-key `subKeyName` and its DD library.
    std::string deviceTypeEntry(const std::string& subKeyName,
                                platform::hart::KernelInformation& information);
    /// The information object of the DD library a DTM-key sub-key names; errors reach the caller.
    static std::shared_ptr<platform::hart::KernelInformation>
    CreateKernelInformation(const std::string& subKeyName);
    /// The languages the DD folder's "DtmSupportedLanguages.xml" lists, as an
    /// fdt:SupportedLanguages element; German, English and French without an information object
    /// or when the file is missing, empty or broken.
    static std::string GetSupportedLanguagesXml(platform::hart::KernelInformation* information);
    static std::string MapDeviceClassification(std::string_view description);
    std::string StatusEnumeratorEntry(std::int32_t index, const std::string& name,
                                      const std::string& descriptor) const;
    /// The DD command with HART number `number`; nullopt when the DD has none.
    std::optional<platform::hart::DDObjectRef> FindCommandByNumber(std::int32_t number);
    /// Queues a connect when the emulating channel of a communication-set instance is not
    /// connected.
    void CheckAutoReconnect();
    /// Lets a queued connect job run to its end, dispatching until it has gone or the time
    /// limit has passed; false when the limit ended the wait.
    bool waitForConnectJob();
    std::string m_InformationTemplate;
    std::string m_DeviceTypeTemplate;

    // Persistence, import/export and parameter documents (clsFDT12BusinessObjectPersist.cpp,
    // clsFDT12BusinessObjectParameters.cpp).
    struct StoredData;
    /// Reads the whole of `bag` without changing the instance; raises as Class_ReadProperties.
    StoredData readStoredData(const platform::com::PropertyBag& bag) const;
    /// Takes `data` over. While the sets exist they belong to one DD: data of another raises
    /// E_INVALIDARG and changes nothing.
    void applyStoredData(StoredData data);
    /// Rebuilds both item lists from the live sets; every step's failure only leaves its items out.
    void collectPersistItems();
    /// The data-set lock around a parameter write, with the user's messages.
    bool writeParameters(const std::string& parameterPath, const std::string& xmlDocument);
    /// The parameter document with the DD folder's bus categories and languages filled in.
    std::string buildParameters(const std::string& parameterPath);

    std::shared_ptr<CDDComponents> m_OfflineComponents;
    std::shared_ptr<CDDComponents> m_OnlineComponents;
    std::string m_DDClass;
    std::shared_ptr<platform::hart::KernelInformation> m_KernelInformation;
    bool m_LockedByOtherUser = false;
    std::int32_t m_LanguageLcid = 1033;
    std::string m_LanguageCode = "en";
    std::string m_SystemTag;
    std::shared_ptr<platform::fdt::IFdtContainer> m_ParentContainer;
    std::shared_ptr<platform::fdt::IFdtCommunication> m_ParentComm;
    std::string m_SchemaPath;
    std::shared_ptr<clsDiagnosis> m_DiagnosisComponent;
    std::shared_ptr<platform::fdt::IFdtChannelCollection> m_ChannelCollection;
    bool m_PrivateDialogsEnabled = true;
    std::vector<std::filesystem::path> m_TempFiles;
    PersistItems m_OfflinePersistItems;
    PersistItems m_OnlinePersistItems;
    std::int32_t m_UserLevel = 0;
    std::string m_ProjectName;
    std::string m_UserName;
    std::uint8_t m_Administrator = 0;
    std::uint8_t m_OemService = 0;
    std::string m_LoginLocation;
    std::string m_SessionDescription;
    bool m_UserInfoPending = false;
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> m_CommEventsSink;
    /// Open user interfaces: invoke id -> function id, in opening order.
    platform::com::Collection<std::int32_t> m_OpenFunctions;
    /// Invoke ids of the uploads and downloads that hold the data-set lock.
    std::set<std::string> m_OnlineActions;
    std::int32_t m_DtmState = 1;
    Variant m_SDKManagerPersistent;
    std::unique_ptr<CXMLTester> m_XmlTester;
    std::shared_ptr<CAsnycDataHandler> m_JobEngine;
    std::shared_ptr<CDDSiStorManager> m_SingleStorage;
    std::shared_ptr<CPlinthParams> m_Params;
    std::int32_t m_DataSetStateToRestore = 0;
    std::int32_t m_StorageStateToRestore = 0;
    ObjectPtr m_SDKManager;
    std::int32_t m_ActiveModalFunctionId = 0;
    bool m_OnlineActionRunning = false;
    std::string m_DataModelWrapperClass;
    std::shared_ptr<CDDBOWatcher> m_OnlineWatcher;
    std::shared_ptr<CDDBOWatcher> m_OfflineWatcher;
    std::shared_ptr<CAuditTrailManager> m_AuditTrail;
    /// The frame granted this instance the data-set lock and has not taken it back.
    bool m_holdsLock = false;

    // ---- Functions: the function list, its sources and rules, the open user interfaces and how
    // functions are started (clsFDT12BusinessObjectFunctions.cpp, ...UserInterfaces.cpp,
    // ...Invoke.cpp).
    /// The entries of the registered functions of the DD library, built from `functionTemplate`.
    std::string GetRegistryFunctions(const std::string& functionTemplate, bool online);
    /// Replaces the SDK function definitions by those of the DD folder's "SDKConf.xml".
    void LoadSDKFunctions();
    static std::string GetSDKFunctionKey(std::int32_t functionId);
    /// The entries of the SDK functions, read again from the file.
    std::string GetSDKFunctions(const std::string& functionTemplate, bool online);
    bool IsKnownFunction(std::int32_t functionId) const;
    /// A modal user interface is open, the function's single user interface is, or it is a modal
    /// SDK function while an upload or download runs.
    bool IsFunctionBlocked(std::int32_t functionId) const;
    /// Whether a registered function is enabled by its ONLINEUSE value.
    bool onlineUseAllows(bool onlineUse, bool online) const;
    bool IsStdFunctionPrintable(std::int32_t functionId) const;
    std::string GetPrintableFlag(std::int32_t functionId, bool online);
    /// Whether the documentation may print the function now.
    bool IsFunctionPrintable(std::int32_t functionId);
    /// The printable value of the registered function `functionId`; nullopt when none decides.
    std::optional<bool> GetRegistryFunctionPrintable(std::int32_t functionId, bool online);
    /// The printable value of the SDK function `functionId`; nullopt when none decides.
    std::optional<bool> GetSDKFunctionPrintable(std::int32_t functionId);
    /// The online set and the frame's channel exist and the device's online state is not 0.
    bool functionsOnline();
    /// A template of the function list, read on first use and kept once it was read.
    const std::string& functionTemplate(std::size_t slot);
    std::string languageText(std::int32_t textId) const;
    void WriteVariableInBothSets(const std::string& name, const Variant& value);
    void UpdateDisabledFunctionIds();
    /// The function id a function-call document names; nullopt when it names none.
    std::optional<std::int32_t> functionIdOf(const std::string& functionCall) const;
    std::string ProgIdForFunctionCall(const std::string& functionCall) const;

    /// The SDK function definitions keyed GetSDKFunctionKey; nullopt until the function list
    /// loads them, and again after PrepareToRelease.
    std::optional<platform::com::Collection<clsDTMFunction>> m_SDKFunctions;
    /// The functions whose single user interface is open, keyed "Func" + id; only kept while a
    /// function may have one user interface at a time.
    platform::com::Collection<std::int32_t> m_OpenFunctionIds;
    /// Standard functions never marked printable in the function list.
    std::set<std::int16_t> m_NonPrintableStdFuncs;
    /// DtmFunctions.XML, StandardFunction.XML and Function.XML.
    std::array<std::string, 3> m_FunctionTemplates;

    // ---- Diagnosis and documentation: offline compare, verify, the menus they use and the
    // documents of the functions (clsFDT12BusinessObjectDiagnosis.cpp,
    // clsFDT12BusinessObjectDocumentation.cpp).
    /// The menu `menuName` of `set`, else its up/download menu; nullopt when neither exists.
    std::optional<platform::hart::DDMenu> GetCompareMenu(platform::hart::IDDComponents& set,
                                                         const std::string& menuName);
    std::optional<platform::hart::DDMenu> GetOfflineCompareMenu(platform::hart::IDDComponents& set);
    /// The entry of the menu `menuName` + "_print" of `set`, else of `menuName`, with its
    /// attributes computed; nullopt for an empty name or when neither exists.
    std::optional<platform::hart::WorkerDBEntry> GetPrintMenu(const std::string& menuName,
                                                              platform::hart::IDDComponents& set);
    /// An observer is refused, and the frame is told why.
    bool refusedForRole();
    bool prepareCompare(const std::string& systemTag);
    bool verifyDataSet();
    /// The documentation document of a printable function; "<FDT/>" when nothing documents it.
    std::string documentFunction(std::int32_t functionId);
    /// Adds the items of the print menu of `menuName` one by one; a menu or variable the kernel
    /// guard cannot give fails the call.
    void addOfflineMenuItems(CDDComponents& set, const std::string& menuName,
                             platform::hart::DDList& list);
    /// The picture the trend view of the device image prints, copied into a temporary file of
    /// the instance; nullopt when no view prints one.
    std::optional<std::filesystem::path> printTrend();
};

template <class Answer, class Work>
Answer clsFDT12BusinessObject::guarded(DtmEntry entry, Answer refusal, Work&& work) noexcept {
    const auto& point = dtmEntryPoint(entry);
    if (!point.accepts(m_DtmState)) {
        if (point.tracesRefusal)
            TraceFdtCall(point.callName());
        return refusal;
    }
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception&) {
        // Nothing the instance calls may fail the frame's call: the frame hears the refusal.
        traceFailure(point.callName(), currentError());
        return refusal;
    }
}

template <class Answer, class Work>
Answer clsFDT12BusinessObject::stateChecked(DtmEntry entry, Answer refusal, Work&& work) {
    const auto& point = dtmEntryPoint(entry);
    if (!point.accepts(m_DtmState)) {
        if (point.tracesRefusal)
            TraceFdtCall(point.callName());
        return refusal;
    }
    return std::forward<Work>(work)();
}

} // namespace lib
