#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/dtm/clsDTMFunction.h"
#include "platform/com/Collection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lib {

class DtmCommunication;
class DtmComponentSets;
class DtmLifeCycle;
class clsFDT12BusinessObject;

/// The functions and the user interfaces of a DTM instance: the function list (IDtm
/// GetFunctions) with its sources and rules, which control shows a function
/// (IDtmActiveXInformation), how functions are started (InvokeFunctionRequest, the DD's function
/// requests, the device SDK manager through IDtmSDK), and the user interfaces the controls
/// announce (IActiveXCallBack) with their lock, their single-instance rule and the modal state.
///
/// Owned by the business object, which it points back to.
class DtmFunctions {
public:
    explicit DtmFunctions(clsFDT12BusinessObject& owner);
    ~DtmFunctions();
    DtmFunctions(const DtmFunctions&) = delete;
    DtmFunctions& operator=(const DtmFunctions&) = delete;

    // ---- IDtm and IDtmActiveXInformation
    // ------------------------------------------------------------
    std::string GetFunctions(const std::string& operationState);
    bool InvokeFunctionRequest(const std::string& invokeId, const std::string& functionCall);
    std::string GetActiveXGuid(const std::string& functionCall);
    std::string GetActiveXProgId(const std::string& functionCall);

    // ---- starting functions: the DD's requests and the device SDK manager
    // ---------------------------
    /// -1 queues a reconnect and -2 a refresh under `invokeId`; any other function is opened by
    /// the frame (IFdtActiveX), which is asked with the function's function-call document. False
    /// without a container; a container without IFdtActiveX fails the call (type mismatch).
    bool InvokeFunction(std::int32_t functionId, const std::string& invokeId);
    bool StartFunction(std::int32_t lFunctionID);
    bool StopFunction(std::int32_t lFunctionID, const std::string& strInvokeId);
    std::string GetInstanceRelatedPath();
    std::string GetProjectRelatedPath();
    void OnProgress(const std::string& bstrTitle, std::int16_t sValue, bool bEnabled);
    void OnErrorMessage(const std::string& bstrMessage);
    std::string UserDialog(const std::string& bstrXMLDoc);

    // ---- IActiveXCallBack: the user interfaces of the instance
    // --------------------------------------
    bool ActiveXControlInit(std::int32_t FunctionID);
    bool ActiveXControlRelease(std::int32_t FunctionID);
    bool AXInitialize(std::int32_t FunctionID, const std::string& InvokeID);
    bool AXRelease(std::int32_t FunctionID, const std::string& InvokeID);
    /// The invoke ids of the open user interfaces, in opening order.
    std::vector<std::string> OpenFunctionIds() const;
    bool hasOpenFunctions() const noexcept { return !m_OpenFunctions.empty(); }
    /// The id of the function whose modal user interface is open (0 when none), kept in 16 bits.
    std::int16_t ActiveModalFunctionId() const noexcept {
        return static_cast<std::int16_t>(m_ActiveModalFunctionId);
    }
    void SetActiveModalFunctionId(std::int16_t id) noexcept { m_ActiveModalFunctionId = id; }

    // ---- rules other parts ask
    // ----------------------------------------------------------------------
    /// Whether the documentation may print the function now.
    bool IsFunctionPrintable(std::int32_t functionId);
    /// The function id a function-call document names; nullopt when it names none.
    std::optional<std::int32_t> functionIdOf(const std::string& functionCall) const;
    /// The standard functions never marked printable (from the configuration, when the data set
    /// is built).
    void SetNonPrintableStdFuncs(std::set<std::int16_t> ids) {
        m_NonPrintableStdFuncs = std::move(ids);
    }
    /// Forgets the SDK function definitions: the next function list reads them again.
    void forgetSdkFunctions() noexcept { m_SDKFunctions.reset(); }

private:
    DtmLifeCycle& life() const noexcept;
    DtmComponentSets& sets() const noexcept;
    DtmCommunication& communication() const noexcept;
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
    std::string ProgIdForFunctionCall(const std::string& functionCall) const;

    clsFDT12BusinessObject& m_owner;
    /// Open user interfaces: invoke id -> function id, in opening order.
    platform::com::Collection<std::int32_t> m_OpenFunctions;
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
    std::int32_t m_ActiveModalFunctionId = 0;
};

} // namespace lib
