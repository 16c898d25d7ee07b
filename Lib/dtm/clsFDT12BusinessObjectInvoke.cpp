// How the functions of clsFDT12BusinessObject are started from outside: the controls the frame
// creates for them, the functions without a user interface, the requests of DD methods, and the
// device SDK manager, which reaches the frame through the instance.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/dtm/FunctionSources.h"

#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/clsXml.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtActiveX.h"
#include "platform/fdt/IFdtBulkData.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/xml/DataType.h"

namespace lib {

namespace {

constexpr char kSource[] = "clsFDT12BusinessObject";
constexpr std::string_view kContainerProgId = "TSYHKV_H__301Ctrl.ctrlGUIContainer";
constexpr std::string_view kAboutProgId = "TSYHKV_H__301Ctrl.ctrlAbout";
constexpr std::int32_t kAbout = 4096;
/// Known, but no control of the control library shows it.
constexpr std::int32_t kCompare = 2048;
constexpr char kNotAvailable[] =
    "The function is not available.|de|Die Funktion ist nicht verfügbar.|fr|La fonction n'est "
    "pas disponible.|it|La funzione non e' disponibile|es|La función no es disponible";

/// `interface` of the container, or a type-mismatch error: the SDK bridge passes a missing frame
/// interface on to its caller as the failed cast it is.
template <class I>
std::shared_ptr<I> requireFrame(const std::shared_ptr<platform::fdt::IFdtContainer>& container,
                                std::string_view what) {
    auto frame = std::dynamic_pointer_cast<I>(container);
    if (!frame)
        throw ComError(kTypeMismatch, kSource,
                       "the frame's container does not offer " + std::string(what));
    return frame;
}

const char* resultText(bool value) {
    return value ? "True" : "False";
}

} // namespace

// ---- which control shows a function -------------------------------------------------------------

std::optional<std::int32_t>
clsFDT12BusinessObject::functionIdOf(const std::string& functionCall) const {
    try {
        clsXml document;
        document.SetSchemaPath(m_SchemaPath);
        document.SetXmlStream(functionCall);
        const auto text = document.GetInformation("FDT/FDTFunctionCall/func:functionId",
                                                  platform::xml::Node(), Variant(std::string()));
        const auto digits = std::string(platform::xml::trimXmlSpace(text));
        if (digits.empty())
            return std::nullopt;
        return Variant(digits).toInt32();
    } catch (const std::exception&) {
        // A document that does not parse was shown to the user by the wrapper; a text that is no
        // number names no function.
        return std::nullopt;
    }
}

std::string clsFDT12BusinessObject::ProgIdForFunctionCall(const std::string& functionCall) const {
    const auto id = functionIdOf(functionCall);
    if (!id || !IsKnownFunction(*id))
        return {};
    if (*id == kAbout)
        return std::string(kAboutProgId);
    if (*id > 0 && *id != kCompare)
        return std::string(kContainerProgId);
    return {};
}

std::string clsFDT12BusinessObject::GetActiveXProgId(const std::string& functionCall) {
    return guarded(DtmEntry::GetActiveXProgId, std::string(), [&] {
        const auto progId = ProgIdForFunctionCall(functionCall);
        TraceFdtCall("IDtmActiveXInformation_GetActiveXProgId\r\nfunctionCall: " + functionCall +
                     "\r\nresult: " + progId);
        return progId;
    });
}

std::string clsFDT12BusinessObject::GetActiveXGuid(const std::string& functionCall) {
    return guarded(DtmEntry::GetActiveXGuid, std::string(), [&] {
        std::string classId;
        if (const auto progId = ProgIdForFunctionCall(functionCall); !progId.empty()) {
            ignoreErrors([&] {
                classId = RegUtil::readKeyValue("\\HKEY_CLASSES_ROOT\\" + progId + "\\CLSID", "",
                                                Variant(std::string()))
                              .toString();
            });
            if (const auto open = classId.find('{'); open != std::string::npos)
                classId.erase(0, open + 1);
            if (const auto close = classId.find('}'); close != std::string::npos)
                classId.erase(close);
        }
        TraceFdtCall("IDtmActiveXInformation_GetActiveXGuid\r\nfunctionCall: " + functionCall +
                     "\r\nresult: " + classId);
        return classId;
    });
}

// ---- starting functions -------------------------------------------------------------------------

bool clsFDT12BusinessObject::InvokeFunctionRequest(const std::string& invokeId,
                                                   const std::string& functionCall) {
    return guarded(DtmEntry::InvokeFunctionRequest, false, [&] {
        const auto id = functionIdOf(functionCall).value_or(0);
        bool answer = false;
        if ((id == -2 || id == -1) && m_OnlineComponents) {
            m_JobEngine->StartJob(invokeId, id == -2 ? jkRefresh : jkReConnect);
            answer = true;
        }
        TraceFdtCall("IDtm::InvokeFunctionRequest\r\ninvokeId: " + invokeId +
                     "\r\nfunctionCall: " + functionCall + "\r\nresult: " + resultText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::InvokeFunction(std::int32_t functionId, const std::string& invokeId) {
    if (functionId == -2 || functionId == -1) {
        m_JobEngine->StartJob(invokeId, functionId == -2 ? jkRefresh : jkReConnect);
        return true;
    }
    if (!m_ParentContainer)
        return false;
    // The frame creates the function's control itself; the invoke id is the frame's to give.
    return requireFrame<platform::fdt::IFdtActiveX>(m_ParentContainer, "IFdtActiveX")
        ->OpenActiveXControlRequest(m_SystemTag, FunctionSources::functionCallDocument(functionId));
}

// ---- IDtmSDK / IDtmSDK2 -------------------------------------------------------------------------

bool clsFDT12BusinessObject::StartFunction(std::int32_t lFunctionID) {
    // Fixed invoke ids: a second request while the first job is queued adds no job.
    if (lFunctionID == -2)
        return InvokeFunction(-2, "INTERNAL_REFRESH_INVOKED_BY_SDK");
    if (lFunctionID == -1)
        return InvokeFunction(-1, "INTERNAL_RECONNECT_INVOKED_BY_SDK");
    if (IsFunctionBlocked(lFunctionID)) {
        std::shared_ptr<platform::fdt::IDtmEvents> events;
        ignoreErrors([&] { events = frameEvents(); });
        if (events)
            events->OnErrorMessage(m_SystemTag,
                                   CompatLanguageText(kNotAvailable, Variant(m_LanguageCode)));
        return false;
    }
    return InvokeFunction(lFunctionID, "");
}

bool clsFDT12BusinessObject::StopFunction(std::int32_t lFunctionID,
                                          const std::string& strInvokeId) {
    static_cast<void>(lFunctionID); // the invoke id names the user interface alone
    if (!m_ParentContainer)
        return false;
    return requireFrame<platform::fdt::IFdtActiveX>(m_ParentContainer, "IFdtActiveX")
        ->CloseActiveXControlRequest(strInvokeId);
}

std::string clsFDT12BusinessObject::GetInstanceRelatedPath() {
    if (!m_ParentContainer)
        return {};
    return requireFrame<platform::fdt::IFdtBulkData>(m_ParentContainer, "IFdtBulkData")
        ->GetInstanceRelatedPath(m_SystemTag);
}

std::string clsFDT12BusinessObject::GetProjectRelatedPath() {
    if (!m_ParentContainer)
        return {};
    return requireFrame<platform::fdt::IFdtBulkData>(m_ParentContainer, "IFdtBulkData")
        ->GetProjectRelatedPath(m_SystemTag);
}

void clsFDT12BusinessObject::OnProgress(const std::string& bstrTitle, std::int16_t sValue,
                                        bool bEnabled) {
    if (m_ParentContainer)
        requireFrame<platform::fdt::IDtmEvents>(m_ParentContainer, "IDtmEvents")
            ->OnProgress(m_SystemTag, bstrTitle, sValue, bEnabled);
}

void clsFDT12BusinessObject::OnErrorMessage(const std::string& bstrMessage) {
    if (m_ParentContainer)
        requireFrame<platform::fdt::IDtmEvents>(m_ParentContainer, "IDtmEvents")
            ->OnErrorMessage(m_SystemTag, bstrMessage);
}

std::string clsFDT12BusinessObject::UserDialog(const std::string& bstrXMLDoc) {
    if (!m_ParentContainer)
        return {};
    return requireFrame<platform::fdt::IDtmDialog>(m_ParentContainer, "IDtmDialog")
        ->UserDialog(m_SystemTag, bstrXMLDoc);
}

} // namespace lib
