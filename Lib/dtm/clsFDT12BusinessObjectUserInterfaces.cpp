// The user interfaces of clsFDT12BusinessObject: the controls announce each one they open and
// close; the instance holds the frame's lock while any is open, keeps single-instance functions
// single and enters the modal state for a modal SDK function.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/dtm/FunctionSources.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

namespace {

/// `__TSY__DATASETLOCKSTATE` while a modal function is open, and when none is.
constexpr std::int16_t kLockedModal = 2;
constexpr std::int16_t kUnlocked = 0;
constexpr std::int32_t kModalWarningText = 22101;

std::string openKey(std::int32_t functionId) {
    return "Func" + std::to_string(functionId);
}

} // namespace

bool clsFDT12BusinessObject::ActiveXControlInit(std::int32_t FunctionID) {
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    ignoreErrors([&] { events = frameEvents(); });
    const auto key = openKey(FunctionID);
    if (!m_Params)
        makeParams();
    const bool single = !m_Params->PrmEnableMultipleGUIInstance();
    if (single)
        if (const auto* open = m_OpenFunctionIds.find(key); open && *open != 0)
            return false;

    const clsDTMFunction* sdkFunction = nullptr;
    if (m_SDKFunctions)
        sdkFunction = m_SDKFunctions->find(GetSDKFunctionKey(FunctionID));
    const bool modal = sdkFunction && sdkFunction->Modal;

    // A user interface opens even when the frame refuses the lock: the data set is then marked as
    // locked by another user and its menus turn read-only.
    if (lockDataSet()) {
        if (single) {
            if (!m_OpenFunctionIds.contains(key))
                m_OpenFunctionIds.add(FunctionID, key);
            UpdateDisabledFunctionIds();
        }
        if (modal) {
            m_ActiveModalFunctionId = FunctionID;
            WriteVariableInBothSets("__TSY__DATASETLOCKSTATE", Variant(kLockedModal));
            WriteVariableInBothSets("__TSY__ACTIVEMODALFUNCTIONID",
                                    Variant(static_cast<std::int16_t>(m_ActiveModalFunctionId)));
            const Variant language(m_LanguageCode);
            const auto title =
                ReplaceAll(SelectLanguageText(LoadResourceText(kModalWarningText), language),
                           "%TITLE", SelectLanguageText(sdkFunction->FuncLabel, language));
            WriteVariableInBothSets("__TSY__ProgressTitle", Variant(title));
        }
        if (events)
            ignoreErrors([&] { events->OnFunctionChanged(m_SystemTag); });
    } else if (modal) {
        m_ActiveModalFunctionId = 0;
        WriteVariableInBothSets("__TSY__ACTIVEMODALFUNCTIONID", Variant(std::int16_t{0}));
        if (events)
            ignoreErrors([&] { events->OnFunctionChanged(m_SystemTag); });
    }
    return true;
}

bool clsFDT12BusinessObject::ActiveXControlRelease(std::int32_t FunctionID) {
    // While a modal function is open, no other function's user interface may go.
    if (m_ActiveModalFunctionId != 0 && m_ActiveModalFunctionId != FunctionID)
        return false;
    if (!m_Params)
        makeParams();
    if (!m_Params->PrmEnableMultipleGUIInstance()) {
        if (const auto key = openKey(FunctionID); m_OpenFunctionIds.contains(key))
            m_OpenFunctionIds.remove(key);
        UpdateDisabledFunctionIds();
    }
    if (m_ActiveModalFunctionId == FunctionID) {
        m_ActiveModalFunctionId = 0;
        WriteVariableInBothSets("__TSY__DATASETLOCKSTATE", Variant(kUnlocked));
        WriteVariableInBothSets("__TSY__ACTIVEMODALFUNCTIONID", Variant(std::int16_t{0}));
        WriteVariableInBothSets("__TSY__ProgressTitle", Variant(std::string()));
    }
    if (const auto events = frameEvents())
        ignoreErrors([&] { events->OnFunctionChanged(m_SystemTag); });
    return true;
}

bool clsFDT12BusinessObject::AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) {
    if (!ActiveXControlInit(FunctionID))
        return false;
    if (!m_OpenFunctions.contains(InvokeID)) // a repeated invoke id keeps its first record
        m_OpenFunctions.add(FunctionID, InvokeID);
    return true;
}

bool clsFDT12BusinessObject::AXRelease(std::int32_t FunctionID, const std::string& InvokeID) {
    if (!ActiveXControlRelease(FunctionID))
        return false;
    if (m_OpenFunctions.contains(InvokeID))
        m_OpenFunctions.remove(InvokeID);
    // Gives the lock back only when the frame granted it and nothing needs it any more.
    unlockDataSet();
    return true;
}

void clsFDT12BusinessObject::WriteVariableInBothSets(const std::string& name,
                                                     const Variant& value) {
    const platform::hart::DDObjectRef variable(name, platform::hart::DDObjectKind::Variable);
    GetOfflineComponents()->DDWorkerDB()->WriteValue(variable, value);
    if (m_OnlineComponents)
        m_OnlineComponents->DDWorkerDB()->WriteValue(variable, value);
}

void clsFDT12BusinessObject::UpdateDisabledFunctionIds() {
    // The list names the open device SDK functions, under the codes their configuration uses.
    std::string list;
    if (m_SDKFunctions) {
        for (const auto id : m_OpenFunctionIds) {
            const auto code = FunctionSources::MapToSdkFunctionCode(std::to_string(id));
            ignoreErrors([&] {
                const auto* function =
                    m_SDKFunctions->find(GetSDKFunctionKey(Variant(code).toInt32()));
                if (function)
                    list += " " + code + "(" + function->ID + ")";
            });
        }
    }
    WriteVariableInBothSets("__TSY__DISABLEDFUNCTIONIDS", Variant(list));
}

} // namespace lib
