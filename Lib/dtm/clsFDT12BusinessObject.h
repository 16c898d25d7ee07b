#pragma once

#include "Lib/common/FunctionInvoker.h"
#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "Lib/common/interfaces/IComponentProvider.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/JobEngineOwner.h"
#include "Lib/dtm/DtmCommunication.h"
#include "Lib/dtm/DtmComponentSets.h"
#include "Lib/dtm/DtmDocuments.h"
#include "Lib/dtm/DtmFunctions.h"
#include "Lib/dtm/DtmLifeCycle.h"
#include "Lib/dtm/DtmPersistence.h"
#include "Lib/dtm/IDtmSDK.h"
#include "Lib/dtm/IDtmSDK2.h"
#include "Lib/dtm/IInternalFDT12Util.h"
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

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

class clsDiagnosis;

/// The DTM: one object per DTM instance of the frame's project, created by the frame by its
/// ProgID. It implements every interface the frame and the library's parts reach the instance
/// through, and routes each call to the part of the instance that owns it:
///
/// - DtmLifeCycle: the DtmState and the guard of every entry point, Environment, InitNew,
///   Config, the language, PrepareToDelete, PrepareToRelease and the termination step;
/// - DtmComponentSets: the offline data set and the online device image, built on first use;
/// - DtmCommunication: the frame's channel, upload and download, the data-set lock, the device
///   status and the online compare;
/// - DtmPersistence: the property bag, export and import, the parameter documents;
/// - DtmDocuments: the information document, the channels, the documentation, verify and the
///   offline compare;
/// - DtmFunctions: the function list, starting functions and the open user interfaces.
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

    // ---- the parts of the instance --------------------------------------------------------------
    DtmLifeCycle& lifeCycle() noexcept { return m_lifeCycle; }
    DtmComponentSets& sets() noexcept { return m_sets; }
    DtmCommunication& communication() noexcept { return m_communication; }
    DtmPersistence& persistence() noexcept { return m_persistence; }
    DtmDocuments& documents() noexcept { return m_documents; }
    DtmFunctions& functions() noexcept { return m_functions; }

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
    std::string systemTag() override;
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override;
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override;
    std::string SchemaPath() override;
    bool PrivateDialogsEnabled() override;
    /// The library's version as "major.minor.revision", each number without leading zeros.
    std::string LocalVersion() override;
    /// The sets are built on the first request; errors of the build reach the caller.
    std::shared_ptr<CDDComponents> OnlineComponentsObject() override;
    std::shared_ptr<CDDComponents> OfflineComponentsObject() override;
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override;
    ObjectPtr SdkManager() override;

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
    void Class_ReadProperties(const platform::com::PropertyBag& bag) override;
    void Class_WriteProperties(platform::com::PropertyBag& bag) override;

    // ---- JobEngineOwner / BusinessObjectLink: the library's parts drive the instance ------------
    std::int32_t DtmState() override;
    /// Stores the number; no transition is checked. A job step waiting for the change runs at once.
    void SetDtmState(std::int32_t state) override;
    void WakeJobEngine() override;
    std::vector<std::string> OpenFunctionIds() override;
    bool BeginOnlineAction(const std::string& invokeId, std::int32_t kind) override;
    void EndOnlineAction(const std::string& invokeId, std::int32_t kind, bool success) override;
    void PrepareTermination() override;
    void
    SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) override;
    void AbortOnlineJobs() override;
    void CancelOnlineJobs() override;

    // ---- FunctionInvoker ------------------------------------------------------------------------
    bool InvokeFunction(std::int32_t functionId, const std::string& invokeId) override;

    // ---- public members of the class ------------------------------------------------------------
    /// The comparison prepared by IDtmDiagnosis::InitCompare; nullptr when none is.
    std::shared_ptr<clsDiagnosis> DiagnosisComponent() const;
    /// Whether parameter documents carry the long tag (configuration UseLongTag).
    bool PrmUseLongTag();
    /// See DtmCommunication::GetCurrentDeviceStatus.
    std::string GetCurrentDeviceStatus(std::string& statusFlag);

    // ---- inside the library: the operations every part of the instance offers ------------------
    std::int16_t ActiveModalFunctionId() const noexcept;
    void SetActiveModalFunctionId(std::int16_t id) noexcept;
    bool IsObserver() const noexcept;
    bool IsUserRoleSufficient() const noexcept;
    std::int32_t UserLevel() const noexcept;
    std::filesystem::path CreateTempFile(std::string_view extension);
    std::shared_ptr<platform::hart::IDDComponents> GetOfflineComponents();
    std::shared_ptr<platform::hart::IDDComponents> GetOnlineComponents();
    void WriteUserInformation();

protected:
    /// IDtmOnlineDiagnosis::Compare.
    std::string OnlineCompare() override;

private:
    // The life cycle comes first: it makes the job engine before anything else, and it goes
    // last, so that every other part still has it while it ends.
    DtmLifeCycle m_lifeCycle{*this};
    DtmComponentSets m_sets{*this};
    DtmCommunication m_communication{*this};
    DtmPersistence m_persistence{*this};
    DtmDocuments m_documents{*this};
    DtmFunctions m_functions{*this};
};

} // namespace lib
