// What the container passes on to its views for the GUI bridge (updates, refreshes, the objects
// they show and observe, printing), and its locks: the guarded access to the component set and
// the locked controls.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/TabStrip.h"
#include "Ctrl/container/ViewKey.h"
#include "Ctrl/container/clsSyncAccess.h"
#include "Lib/comm/IFDTCommWrapper.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiCtrl2.h"
#include "Lib/common/modEventDispatcher.h"
#include "platform/fdt/IDtm.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/ui/MousePointer.h"

#include <QWidget>

namespace ctrl {

namespace {

template <class I> std::shared_ptr<I> query(const platform::ui::Extender& site) {
    return std::dynamic_pointer_cast<I>(site.Object());
}

constexpr char kRefusedText[] =
    "Control tried to access the Component model, while it was already locked synchronous!";

} // namespace

// ---- updates and refreshes ------------------------------------------------------------------

void ctrlGUIContainer::SetLockUpdate(bool Lock) {
    m_LockUpdate = Lock;
    for (platform::ui::Extender* site : m_Views)
        if (const auto view = query<platform::hart::IDDDTMGUIUpdateControl>(*site))
            view->SetLockUpdate(Lock);
}

void ctrlGUIContainer::RefreshView() {
    if (m_OnlineFunction && m_ComponentModel)
        ignoreErrors([&] {
            if (const auto channel =
                    std::dynamic_pointer_cast<lib::IFDTCommWrapper>(m_ComponentModel->HARTComm()))
                channel->CheckConnection();
        });
    if (m_HeaderControl)
        interfaceOf<lib::IGuiCtrl>(*m_HeaderControl)->RefreshAllData();
    for (platform::ui::Extender* site : m_Views) {
        if (const auto updating = query<platform::hart::IDDDTMGUIUpdateControl>(*site)) {
            updating->RefreshView();
            // Refreshed while a guard holds the set: the guard's end refreshes once more, so
            // that what the guard's holder changed shows too.
            m_RefreshPending = m_SyncProcessLock;
        } else if (const auto view = query<lib::IGuiCtrl>(*site)) {
            view->RefreshAllData();
        }
    }
    UpdateTabsAndBarButtons();
}

void ctrlGUIContainer::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    if (!IsComponentModelUsable() || m_LockControls)
        return;
    for (platform::ui::Extender* site : m_Views)
        ignoreErrors([&] {
            // Views with observed data report through CollectObservedData.
            if (query<lib::IGuiCtrl2>(*site))
                return;
            if (const auto view = query<lib::IGuiCtrl>(*site))
                view->CollectRefreshData(DynData);
        });
}

void ctrlGUIContainer::CollectObservedData(platform::hart::DDObjectList& ObsData) {
    if (!IsComponentModelUsable() || m_LockControls || (m_OnlineFunction && !m_Connected))
        return;
    for (platform::ui::Extender* site : m_Views)
        ignoreErrors([&] {
            if (const auto view = query<lib::IGuiCtrl2>(*site))
                view->CollectObservedData(ObsData);
        });
}

bool ctrlGUIContainer::DoPrint(const std::string& FunctionID, const std::string& PrintType,
                               Variant& PrintResult) {
    const auto tools = PlinthCtlCompat::ThreadTools();
    const std::string progId = tools->StripMenuGuiClass(FunctionID, "");
    const std::string menu = tools->StripMenuName(FunctionID);
    const std::string key = MakeViewKey(menu, progId, m_UseErrorHandler);
    bool printed = false;
    ignoreErrors([&] {
        const platform::ui::Extender* site = m_controls.find(key);
        if (!site)
            return;
        if (const auto printer = query<platform::hart::IDDPrint>(*site))
            printed = printer->DoPrint(FunctionID, PrintType, PrintResult);
    });
    return printed;
}

// ---- guarded access to the component set ----------------------------------------------------

void ctrlGUIContainer::SetSyncProcessLock(bool value) {
    m_SyncProcessLock = value;
    if (value) {
        setPointer(platform::ui::vbHourglass);
        return;
    }
    setPointer(platform::ui::vbDefault);
    if (m_RefreshPending) {
        m_RefreshPending = false;
        RefreshView();
    }
}

std::shared_ptr<platform::hart::IDDComponents>
ctrlGUIContainer::GetComponentModel(bool Synchoneous) {
    if (!IsComponentModelUsable())
        return nullptr;
    if (m_SyncProcessLock) {
        if (Synchoneous && m_ComponentModel)
            if (const auto gui = m_ComponentModel->DDGUI())
                if (const auto trace = gui->TraceObject())
                    trace->TraceText(-1, kRefusedText);
        return nullptr;
    }
    auto guard = std::make_shared<clsSyncAccess>();
    guard->Initialize(shared_from_this(), m_ComponentModel);
    becomeActiveControl();
    return guard;
}

// ---- locked controls ------------------------------------------------------------------------

void ctrlGUIContainer::SetLockControls(bool value) {
    const bool previous = m_LockControls;
    m_LockControls = value;
    tabSelection->setEnabled(!value);
    if (!value)
        tmrAsynchronizer.Start(kTimerIntervalMs);
    QWidget* self = window();
    if (self && lib::modEventDispatcher::GetDispatchLevel() < 1 && !m_SyncProcessLock)
        self->setEnabled(!value);
    if (self && !self->isEnabled() && !m_LockControls)
        self->setEnabled(true);
    for (platform::ui::Extender* site : m_controls.items())
        if (const auto control = query<lib::IGuiCtrl>(*site))
            control->SetEnabled(!value);
    if (previous != m_LockControls)
        UpdateTabsAndBarButtons();
}

// ---- the remaining container members --------------------------------------------------------

void ctrlGUIContainer::SetExternalHelpFile(const std::string& value) {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    m_ExternalHelpFile = value;
    if (!provider)
        throw ComError(E_POINTER, "ctrlGUIContainer",
                       "the container shows no function of a DTM to ask about private dialogs");
    const bool enabled = (!value.empty() && provider->PrivateDialogsEnabled()) || m_HelpAvailable;
    m_SmallBarObject->SetButtonEnabled(buttonHelp, enabled);
}

lib::enumBottomBarStyle ctrlGUIContainer::BottomBarStyle() {
    const lib::enumBottomBarStyle style = m_BottomBarStyle;
    if (IsComponentModelUsable())
        layOut();
    return style;
}

} // namespace ctrl
