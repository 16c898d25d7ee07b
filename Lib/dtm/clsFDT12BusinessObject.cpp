#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/FDT12Utils.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/KernelInformation.h"

namespace lib {

namespace {

const platform::com::ClassRegistration
    kRegistration(std::string(clsFDT12BusinessObject::ProgID),
                  platform::com::factoryOf<clsFDT12BusinessObject>());

} // namespace

clsFDT12BusinessObject::clsFDT12BusinessObject() = default;

clsFDT12BusinessObject::~clsFDT12BusinessObject() {
    FDT12Utils::TraceEnterFunction("clsFDT12BusinessObject::Class_Terminate");
    m_lifeCycle.end();
}

// ---- IDtm ---------------------------------------------------------------------------------------

bool clsFDT12BusinessObject::Environment(
    const std::string& systemTag, const std::shared_ptr<platform::fdt::IFdtContainer>& container) {
    return m_lifeCycle.Environment(systemTag, container);
}

bool clsFDT12BusinessObject::InitNew(const std::string& deviceType) {
    return m_lifeCycle.InitNew(deviceType);
}

bool clsFDT12BusinessObject::Config(const std::string& userInformation) {
    return m_lifeCycle.Config(userInformation);
}

bool clsFDT12BusinessObject::SetCommunication(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    return m_communication.SetCommunication(communication);
}

bool clsFDT12BusinessObject::PrepareToReleaseCommunication() {
    return m_communication.PrepareToReleaseCommunication();
}

bool clsFDT12BusinessObject::ReleaseCommunication() {
    return m_communication.ReleaseCommunication();
}

bool clsFDT12BusinessObject::PrepareToDelete() {
    return m_lifeCycle.PrepareToDelete();
}

bool clsFDT12BusinessObject::PrepareToRelease() {
    return m_lifeCycle.PrepareToRelease();
}

bool clsFDT12BusinessObject::PrivateDialogEnabled(bool enabled) {
    return m_lifeCycle.PrivateDialogEnabled(enabled);
}

bool clsFDT12BusinessObject::SetLanguage(std::int32_t languageId) {
    return m_lifeCycle.SetLanguage(languageId);
}

std::string clsFDT12BusinessObject::GetFunctions(const std::string& operationState) {
    return m_functions.GetFunctions(operationState);
}

bool clsFDT12BusinessObject::InvokeFunctionRequest(const std::string& invokeId,
                                                   const std::string& functionCall) {
    return m_functions.InvokeFunctionRequest(invokeId, functionCall);
}

// ---- the other FDT interfaces -------------------------------------------------------------------

std::string clsFDT12BusinessObject::GetInformation() {
    return m_documents.GetInformation();
}

std::shared_ptr<platform::fdt::IFdtChannelCollection> clsFDT12BusinessObject::GetChannels() {
    return m_documents.GetChannels();
}

std::string clsFDT12BusinessObject::GetActiveXGuid(const std::string& functionCall) {
    return m_functions.GetActiveXGuid(functionCall);
}

std::string clsFDT12BusinessObject::GetActiveXProgId(const std::string& functionCall) {
    return m_functions.GetActiveXProgId(functionCall);
}

bool clsFDT12BusinessObject::CancelAction(const std::string& invokeId) {
    return m_communication.CancelAction(invokeId);
}

bool clsFDT12BusinessObject::DownloadRequest(const std::string& invokeId,
                                             const std::string& parameterPath) {
    static_cast<void>(parameterPath); // every download covers what the job engine downloads
    return m_communication.DownloadRequest(invokeId);
}

bool clsFDT12BusinessObject::UploadRequest(const std::string& invokeId,
                                           const std::string& parameterPath) {
    static_cast<void>(parameterPath); // every upload covers what the job engine uploads
    return m_communication.UploadRequest(invokeId);
}

std::string clsFDT12BusinessObject::GetParameters(const std::string& parameterPath) {
    return m_persistence.GetParameters(parameterPath);
}

bool clsFDT12BusinessObject::SetParameters(const std::string& parameterPath,
                                           const std::string& xmlDocument) {
    return m_persistence.SetParameters(parameterPath, xmlDocument);
}

std::string clsFDT12BusinessObject::GetDocumentation(const std::string& functionCall) {
    return m_documents.GetDocumentation(functionCall);
}

bool clsFDT12BusinessObject::Verify() {
    return m_documents.Verify();
}

bool clsFDT12BusinessObject::InitCompare(const std::string& systemTag) {
    return m_documents.InitCompare(systemTag);
}

bool clsFDT12BusinessObject::Compare() {
    return m_documents.Compare();
}

bool clsFDT12BusinessObject::ReleaseCompare() {
    return m_documents.ReleaseCompare();
}

std::string clsFDT12BusinessObject::OnlineCompare() {
    return m_communication.OnlineCompare();
}

std::string clsFDT12BusinessObject::GetDeviceStatus() {
    return m_communication.GetDeviceStatus();
}

bool clsFDT12BusinessObject::Export(const std::shared_ptr<platform::com::Stream>& stream) {
    return m_persistence.Export(stream);
}

bool clsFDT12BusinessObject::Import(const std::shared_ptr<platform::com::Stream>& stream) {
    return m_persistence.Import(stream);
}

// ---- IFdtEvents ---------------------------------------------------------------------------------

bool clsFDT12BusinessObject::OnChildParameterChanged(const std::string& systemTag) {
    return m_persistence.OnChildParameterChanged(systemTag);
}

bool clsFDT12BusinessObject::OnParameterChanged(const std::string& systemTag,
                                                const std::string& parameter) {
    return m_persistence.OnParameterChanged(systemTag, parameter);
}

bool clsFDT12BusinessObject::OnLockDataSet(const std::string& systemTag,
                                           const std::string& userName) {
    return m_communication.OnLockDataSet(systemTag, userName);
}

bool clsFDT12BusinessObject::OnUnlockDataSet(const std::string& systemTag,
                                             const std::string& userName) {
    return m_communication.OnUnlockDataSet(systemTag, userName);
}

// ---- IFdtCommunicationEvents --------------------------------------------------------------------

void clsFDT12BusinessObject::OnAbort(const std::string& communicationReference) {
    m_communication.OnAbort(communicationReference);
}

void clsFDT12BusinessObject::OnConnectResponse(const std::string& invokeId,
                                               const std::string& response) {
    m_communication.OnConnectResponse(invokeId, response);
}

void clsFDT12BusinessObject::OnDisconnectResponse(const std::string& invokeId,
                                                  const std::string& response) {
    m_communication.OnDisconnectResponse(invokeId, response);
}

void clsFDT12BusinessObject::OnTransactionResponse(const std::string& invokeId,
                                                   const std::string& response) {
    m_communication.OnTransactionResponse(invokeId, response);
}

// ---- IFdtModelProvider / IComponentProvider -----------------------------------------------------

std::string clsFDT12BusinessObject::systemTag() {
    return m_lifeCycle.systemTag();
}

std::shared_ptr<platform::fdt::IFdtContainer> clsFDT12BusinessObject::ParentContainer() {
    return m_lifeCycle.container();
}

std::shared_ptr<platform::fdt::IFdtCommunication> clsFDT12BusinessObject::ParentComm() {
    return m_communication.channel();
}

std::string clsFDT12BusinessObject::SchemaPath() {
    return m_lifeCycle.schemaPath();
}

bool clsFDT12BusinessObject::PrivateDialogsEnabled() {
    return m_lifeCycle.privateDialogsEnabled();
}

std::string clsFDT12BusinessObject::LocalVersion() {
    return DtmDocuments::LocalVersion();
}

std::shared_ptr<CDDComponents> clsFDT12BusinessObject::OnlineComponentsObject() {
    if (!m_sets.online())
        m_sets.GetOnlineComponents();
    return m_sets.online();
}

std::shared_ptr<CDDComponents> clsFDT12BusinessObject::OfflineComponentsObject() {
    m_sets.GetOfflineComponents();
    return m_sets.offline();
}

std::shared_ptr<platform::hart::KernelInformation> clsFDT12BusinessObject::InformationObject() {
    return m_sets.GetKernelInformation();
}

ObjectPtr clsFDT12BusinessObject::SdkManager() {
    return m_sets.SdkManager();
}

// ---- IActiveXCallBack ---------------------------------------------------------------------------

bool clsFDT12BusinessObject::ActiveXControlInit(std::int32_t FunctionID) {
    return m_functions.ActiveXControlInit(FunctionID);
}

bool clsFDT12BusinessObject::ActiveXControlRelease(std::int32_t FunctionID) {
    return m_functions.ActiveXControlRelease(FunctionID);
}

bool clsFDT12BusinessObject::AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) {
    return m_functions.AXInitialize(FunctionID, InvokeID);
}

bool clsFDT12BusinessObject::AXRelease(std::int32_t FunctionID, const std::string& InvokeID) {
    return m_functions.AXRelease(FunctionID, InvokeID);
}

// ---- IDtmSDK / IDtmSDK2 -------------------------------------------------------------------------

bool clsFDT12BusinessObject::StartFunction(std::int32_t lFunctionID) {
    return m_functions.StartFunction(lFunctionID);
}

std::string clsFDT12BusinessObject::GetInstanceRelatedPath() {
    return m_functions.GetInstanceRelatedPath();
}

std::string clsFDT12BusinessObject::GetProjectRelatedPath() {
    return m_functions.GetProjectRelatedPath();
}

void clsFDT12BusinessObject::OnProgress(const std::string& bstrTitle, std::int16_t sValue,
                                        bool bEnabled) {
    m_functions.OnProgress(bstrTitle, sValue, bEnabled);
}

void clsFDT12BusinessObject::OnErrorMessage(const std::string& bstrMessage) {
    m_functions.OnErrorMessage(bstrMessage);
}

std::string clsFDT12BusinessObject::UserDialog(const std::string& bstrXMLDoc) {
    return m_functions.UserDialog(bstrXMLDoc);
}

bool clsFDT12BusinessObject::StopFunction(std::int32_t lFunctionID,
                                          const std::string& strInvokeId) {
    return m_functions.StopFunction(lFunctionID, strInvokeId);
}

// ---- IInternalFDT12Util and Persistable ---------------------------------------------------------

Variant clsFDT12BusinessObject::GetPersistentData() {
    return m_persistence.GetPersistentData();
}

void clsFDT12BusinessObject::SetPersistentData(const Variant& data) {
    m_persistence.SetPersistentData(data);
}

void clsFDT12BusinessObject::Class_ReadProperties(const platform::com::PropertyBag& bag) {
    m_persistence.Class_ReadProperties(bag);
}

void clsFDT12BusinessObject::Class_WriteProperties(platform::com::PropertyBag& bag) {
    m_persistence.Class_WriteProperties(bag);
}

// ---- JobEngineOwner / BusinessObjectLink --------------------------------------------------------

std::int32_t clsFDT12BusinessObject::DtmState() {
    return m_lifeCycle.DtmState();
}

void clsFDT12BusinessObject::SetDtmState(std::int32_t state) {
    m_lifeCycle.SetDtmState(state);
}

void clsFDT12BusinessObject::WakeJobEngine() {
    m_lifeCycle.WakeJobEngine();
}

std::vector<std::string> clsFDT12BusinessObject::OpenFunctionIds() {
    return m_functions.OpenFunctionIds();
}

bool clsFDT12BusinessObject::BeginOnlineAction(const std::string& invokeId, std::int32_t kind) {
    return m_communication.BeginOnlineAction(invokeId, kind);
}

void clsFDT12BusinessObject::EndOnlineAction(const std::string& invokeId, std::int32_t kind,
                                             bool success) {
    m_communication.EndOnlineAction(invokeId, kind, success);
}

void clsFDT12BusinessObject::PrepareTermination() {
    m_lifeCycle.PrepareTermination();
}

void clsFDT12BusinessObject::SetCommEventsSink(
    const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) {
    m_communication.SetCommEventsSink(sink);
}

void clsFDT12BusinessObject::AbortOnlineJobs() {
    m_communication.AbortOnlineJobs();
}

void clsFDT12BusinessObject::CancelOnlineJobs() {
    m_communication.CancelOnlineJobs();
}

bool clsFDT12BusinessObject::InvokeFunction(std::int32_t functionId, const std::string& invokeId) {
    return m_functions.InvokeFunction(functionId, invokeId);
}

// ---- public members and the operations inside the library ---------------------------------------

std::shared_ptr<clsDiagnosis> clsFDT12BusinessObject::DiagnosisComponent() const {
    return m_documents.DiagnosisComponent();
}

bool clsFDT12BusinessObject::PrmUseLongTag() {
    return m_sets.PrmUseLongTag();
}

std::string clsFDT12BusinessObject::GetCurrentDeviceStatus(std::string& statusFlag) {
    return m_communication.GetCurrentDeviceStatus(statusFlag);
}

std::int16_t clsFDT12BusinessObject::ActiveModalFunctionId() const noexcept {
    return m_functions.ActiveModalFunctionId();
}

void clsFDT12BusinessObject::SetActiveModalFunctionId(std::int16_t id) noexcept {
    m_functions.SetActiveModalFunctionId(id);
}

bool clsFDT12BusinessObject::IsObserver() const noexcept {
    return m_lifeCycle.IsObserver();
}

bool clsFDT12BusinessObject::IsUserRoleSufficient() const noexcept {
    return m_lifeCycle.IsUserRoleSufficient();
}

std::int32_t clsFDT12BusinessObject::UserLevel() const noexcept {
    return m_lifeCycle.UserLevel();
}

std::filesystem::path clsFDT12BusinessObject::CreateTempFile(std::string_view extension) {
    return m_lifeCycle.CreateTempFile(extension);
}

std::shared_ptr<platform::hart::IDDComponents> clsFDT12BusinessObject::GetOfflineComponents() {
    return m_sets.GetOfflineComponents();
}

std::shared_ptr<platform::hart::IDDComponents> clsFDT12BusinessObject::GetOnlineComponents() {
    return m_sets.GetOnlineComponents();
}

void clsFDT12BusinessObject::WriteUserInformation() {
    m_lifeCycle.WriteUserInformation();
}

} // namespace lib
