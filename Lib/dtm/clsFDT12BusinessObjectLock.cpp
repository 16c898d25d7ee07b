// The frame's data-set lock and the online actions of clsFDT12BusinessObject.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr std::int32_t kUserLockedDatabaseText = 24002;
constexpr std::int32_t kCannotUnlockText = 24007;
/// `__TSY__DATASETLOCKSTATE`: free, or locked by another user.
constexpr std::int16_t kUnlocked = 0;
constexpr std::int16_t kLockedByOtherUser = 1;
/// `__TSY__ONLINEACTIONSTATE`: an action runs, or none does.
constexpr std::int32_t kActionInProgress = 0;
constexpr std::int32_t kActionCompleted = 1;
/// `__TSY__DATASETSTATE` and `__TSY__STORAGESTATE` after a transfer with the device.
constexpr std::int32_t kAllDataLoaded = 3;
constexpr std::int32_t kTransient = 0;

DDObjectRef hostVariable(const char* name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

bool isTransfer(std::int32_t kind) {
    return kind == jkUpload || kind == jkDownload;
}

} // namespace

bool clsFDT12BusinessObject::lockDataSet() {
    if (!m_OfflineComponents || !m_ParentContainer)
        return false;
    if (needsDataSet())
        return true;
    if (m_LockedByOtherUser)
        return false;
    if (m_ParentContainer->LockDataSet(m_SystemTag)) {
        m_holdsLock = true;
        return true;
    }
    OnLockDataSet(m_SystemTag, "");
    return false;
}

bool clsFDT12BusinessObject::unlockDataSet(bool requestSave) {
    if (!m_OfflineComponents || !m_ParentContainer || needsDataSet() || m_LockedByOtherUser)
        return false;
    // Giving back a lock the frame never granted would free it for whoever holds it now.
    if (!m_holdsLock)
        return false;
    if (requestSave)
        m_ParentContainer->SaveRequest(m_SystemTag);
    const bool unlocked = m_ParentContainer->UnlockDataSet(m_SystemTag);
    if (unlocked) {
        m_holdsLock = false;
    } else if (const auto events = frameEvents()) {
        events->OnErrorMessage(m_SystemTag, SelectLanguageText(LoadResourceText(kCannotUnlockText),
                                                               Variant(m_LanguageCode)));
    }
    return unlocked;
}

void clsFDT12BusinessObject::writeLockState(std::int16_t value) {
    for (const auto& set : {m_OfflineComponents, m_OnlineComponents})
        if (set)
            set->DDKernel()->WriteVariable(hostVariable("__TSY__DATASETLOCKSTATE"), Variant(value));
}

void clsFDT12BusinessObject::writeOnlineActionState(std::int32_t value) {
    const auto online = GetOnlineComponents();
    const auto db = online->DDWorkerDB();
    const auto name = hostVariable("__TSY__ONLINEACTIONSTATE");
    db->WriteValue(name, Variant(value));
    if (const auto entry = db->ReadObject(name))
        if (const auto gui = online->DDGUI())
            gui->ShowObject(*entry);
}

bool clsFDT12BusinessObject::OnLockDataSet(const std::string& systemTag,
                                           const std::string& userName) {
    if (!m_LockedByOtherUser) {
        m_LockedByOtherUser = true;
        const auto events = frameEvents();
        if (!events)
            throw ComError(E_NOINTERFACE, "clsFDT12BusinessObject",
                           "the frame's container does not offer IDtmEvents");
        events->OnFunctionChanged(m_SystemTag);
        GetOfflineComponents();
        writeLockState(kLockedByOtherUser);
        std::string text =
            SelectLanguageText(LoadResourceText(kUserLockedDatabaseText), Variant(m_LanguageCode));
        for (auto at = text.find("%1"); at != std::string::npos; at = text.find("%1", at)) {
            text.replace(at, 2, userName);
            at += userName.size();
        }
        events->OnErrorMessage(m_SystemTag, text);
    }
    TraceFdtCall("IFdtEvents_OnLockDataSet\r\nsystemTag: " + systemTag +
                 "\r\nuserName: " + userName);
    return true;
}

bool clsFDT12BusinessObject::OnUnlockDataSet(const std::string& systemTag,
                                             const std::string& userName) {
    if (m_LockedByOtherUser) {
        if (m_OfflineComponents)
            writeLockState(kUnlocked);
        m_LockedByOtherUser = false;
    }
    TraceFdtCall("IFdtEvents_OnUnlockDataSet\r\nsystemTag: " + systemTag +
                 "\r\nuserName: " + userName);
    return false;
}

bool clsFDT12BusinessObject::BeginOnlineAction(const std::string& invokeId, std::int32_t kind) {
    if (!isTransfer(kind) || !lockDataSet())
        return false;
    m_OnlineActions.insert(invokeId);
    m_OnlineActionRunning = true;
    writeOnlineActionState(kActionInProgress);
    NotifyFunctionsChanged();
    return true;
}

void clsFDT12BusinessObject::EndOnlineAction(const std::string& invokeId, std::int32_t kind,
                                             bool success) {
    m_OnlineActions.erase(invokeId);
    if (isTransfer(kind)) {
        unlockDataSet();
        if (success && m_OfflineComponents) {
            if (kind == jkUpload)
                modFDTDataModel::SetStorageState(m_OfflineComponents, kTransient);
            modFDTDataModel::SetDataSetState(m_OfflineComponents, kAllDataLoaded);
        }
        m_OnlineActionRunning = false;
        NotifyFunctionsChanged();
    }
    writeOnlineActionState(kActionCompleted);
}

} // namespace lib
