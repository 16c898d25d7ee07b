// The container's views: started by ProgID into tabs under their view key, SDK modules, and
// their removal.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/TabStrip.h"
#include "Ctrl/container/ViewKey.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "platform/fdt/IDtm.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/KernelInformation.h"
#include "platform/sdk/SDKUIModule.h"
#include "platform/ui/MousePointer.h"
#include "platform/win/MessageBox.h"

#include <cmath>

namespace ctrl {

namespace {

constexpr char kSource[] = "ctrlGUIContainer";
/// The caption of the container's own message boxes.
constexpr char kBoxTitle[] = "TSYHKV_H__301Ctrl";

std::int32_t wholeUnits(double value) {
    // Halves go to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12.
    return static_cast<std::int32_t>(platform::com::roundHalfEven(value));
}

} // namespace

void ctrlGUIContainer::sizeProbe(platform::ui::Extender& site) {
    // A view that cannot shrink below its own minimum keeps it when made tiny; the container
    // must never be smaller than the largest of them.
    const std::int32_t width = wholeUnits(site.Width());
    const std::int32_t height = wholeUnits(site.Height());
    // The size of 10 is only a probe. If a view stays 120 wide and m_MinViewWidth was 100, the
    // minimum becomes 120; a view that really shrinks to 10 leaves it at 100. The minimum only
    // grows here.
    site.SetWidth(10);
    site.SetHeight(10);
    m_MinViewWidth = std::max(m_MinViewWidth, wholeUnits(site.Width()));
    m_MinViewHeight = std::max(m_MinViewHeight, wholeUnits(site.Height()));
    // The former size is put back in whole units, before the view is laid out.
    site.SetWidth(width);
    site.SetHeight(height);
}

std::string ctrlGUIContainer::viewKey(const std::string& HartName, std::string& SubCtrlName) const {
    // SubCtrlName is also an output: an empty name is replaced in the caller's string, so the
    // caller then creates the control under the same ProgID that went into the key. Starting and
    // removing both build their key here and so arrive at the same one.
    if (SubCtrlName.empty())
        SubCtrlName = kDefaultViewProgID;
    return MakeViewKey(HartName, SubCtrlName, m_UseErrorHandler);
}

void ctrlGUIContainer::openTab(platform::ui::Extender& site, const std::string& key) {
    site.SetTabStop(true);
    // The hourglass stays until showTab, or RemoveMenu after a failed start, sets the default
    // pointer again.
    setPointer(platform::ui::vbHourglass);
    sizeProbe(site);
    tabSelection->Add(key);
    tabSelection->SetTag(key, key);
}

void ctrlGUIContainer::showTab(platform::ui::Extender& site, const std::string& key,
                               const std::string& Title, bool wasVisible) {
    tabSelection->SetCaption(key, TranslateText(Title));
    // The title is kept untranslated under the key, while the tab shows its translation.
    m_ViewTitles.add(Title, key);
    layOut();
    tabSelection->Select(key);
    setPointer(platform::ui::vbDefault);
    // The callers hide the site before this call; it reappears only if UpdateTabsAndBarButtons had
    // left it visible, now that caption, layout and selection are done.
    if (wasVisible)
        site.SetVisible(true);
}

bool ctrlGUIContainer::StartMenu(const std::string& HartName, std::string& Title,
                                 lib::enumGuiActions& ActionType, std::string& SubCtrlName) {
    const std::string hartName = HartName;
    const std::string key = viewKey(hartName, SubCtrlName);

    platform::ui::Extender* added = nullptr;
    // If the control cannot be created, nothing has been entered anywhere yet, so there is nothing
    // to take back.
    if (!ignoreErrors([&] { added = &m_controls.Add(SubCtrlName, key); }))
        return false;
    platform::ui::Extender& site = *added;

    openTab(site, key);
    // The tab and this entry must both exist before UpdateTabsAndBarButtons runs, because it walks
    // the tabs and looks each key up here.
    m_Views.add(&site, key);
    const auto view = interfaceOf<lib::IGuiCtrl>(site);
    view->SetActionType(ActionType);

    try {
        view->SetStartMenu(hartName);
        view->SetIsOnline(m_Connected);
        UpdateTabsAndBarButtons();
        // The visibility is read after the update, which decides it, and the site is then hidden
        // until showTab has finished the tab.
        const bool wasVisible = site.Visible();
        site.SetVisible(false);
        view->SetSynchronousMode((ActionType & lib::gatWriteIncremental) != 0);
        // With locked controls UpdateTabsAndBarButtons returns at once, so a view started
        // meanwhile has to be disabled here.
        if (m_LockControls)
            view->SetEnabled(false);
        showTab(site, key, Title, wasVisible);
        return true;
    } catch (const std::exception&) {
        // The failure is reported first, then RemoveMenu undoes the tab, the title and the view.
        // SubCtrlName has been filled in by now, so the same key results.
        reportFailedStart(hartName, Title, SubCtrlName);
        RemoveMenu(hartName, SubCtrlName);
        return false;
    }
}

void ctrlGUIContainer::reportFailedStart(const std::string& HartName, const std::string& Title,
                                         const std::string& SubCtrlName) {
    // A failed report must not keep the half-started view from being removed.
    trapErrors(
        [&] {
            // The error thrown here ends up in traceFailure like any other failed report.
            if (!m_ComponentModel)
                throw ComError(E_UNEXPECTED, kSource, "no component set is bound");
            m_ComponentModel->DDGUI()->EvaluationError("Failed to start Menu:" + HartName + ":" +
                                                       Title + " with " + SubCtrlName);
        },
        [&](const ComError& error) { traceFailure("StartMenu", error); });
}

bool ctrlGUIContainer::StartViewBySdk(const std::string& HartName, std::string& Title,
                                      std::shared_ptr<platform::sdk::SDKUIModule>& Module,
                                      std::int32_t& /*ActionType*/, std::string& SubCtrlName) {
    const std::string hartName = HartName;
    const std::string key = viewKey(hartName, SubCtrlName);

    platform::ui::Extender* added = nullptr;
    const bool created =
        trapErrors([&] { added = &m_controls.Add(SubCtrlName, key); },
                   [&](const ComError& error) {
                       // Unlike StartMenu, which returns false without a word when the control
                       // cannot be created, this shows the user the error.
                       platform::win::MessageBox::show(
                           kBoxTitle,
                           "Error " + std::to_string(error.number()) + " : " + error.description() +
                               "\r\nin " + error.source() + "\r\nPlease report this Error!",
                           platform::win::MB_ICONERROR);
                   });
    if (!created)
        return false;
    platform::ui::Extender& site = *added;

    // Module is the caller's result; it becomes null when the control's object is no SDKUIModule.
    Module = std::dynamic_pointer_cast<platform::sdk::SDKUIModule>(site.Object());
    if (!Module) {
        // Only m_controls knows the site at this point, as tab and m_SdkViews entry come later, so
        // this one removal undoes everything.
        m_controls.Remove(key);
        platform::win::MessageBox::show(
            kBoxTitle, "Module " + SubCtrlName + " doesn't support SDK functionality",
            platform::win::MB_OK);
        return false;
    }

    openTab(site, key);
    m_SdkViews.add(&site, key);
    UpdateTabsAndBarButtons();

    const bool wasVisible = site.Visible();
    site.SetVisible(false);
    showTab(site, key, Title, wasVisible);
    return true;
}

std::shared_ptr<platform::sdk::SDKUIModule>
ctrlGUIContainer::StartSDKUI(const std::string& strProgID) {
    const auto provider = std::dynamic_pointer_cast<lib::IFdtModelProvider>(m_BusinessObject);
    // Missing DTM data is thrown as an error, whereas a module that does not start gives a null
    // result after the user has seen a message box.
    if (!provider)
        throw ComError(E_POINTER, kSource, "the container shows no function of a DTM");
    const auto information = provider->InformationObject();
    if (!information)
        throw ComError(E_POINTER, kSource, "the DTM has no information object");
    // The modules work on the DD's offline parameter menu.
    const std::string hartName = PlinthCtlCompat::ThreadTools()->StripMenuName(
        information->MenuName(lib::kOfflineMenuNumber));
    // The ProgID serves as tab title and control name alike. Both are local copies because
    // StartViewBySdk takes them by reference and may change them.
    std::string title = strProgID;
    std::string subCtrlName = strProgID;
    std::int32_t actionType = lib::gatUDW;
    std::shared_ptr<platform::sdk::SDKUIModule> module;
    if (!StartViewBySdk(hartName, title, module, actionType, subCtrlName))
        return nullptr;
    return module;
}

void ctrlGUIContainer::RemoveMenu(const std::string& HartName, std::string& SubCtrlName) {
    const std::string hartName = HartName;
    const std::string key = viewKey(hartName, SubCtrlName);

    trapped([&] { tabSelection->Remove(key); });
    // A view whose start failed before showTab has a tab but no title yet, so either removal may
    // find nothing without stopping the rest.
    trapped([&] { m_ViewTitles.remove(key); });

    if (platform::ui::Extender* const* found = m_Views.find(key)) {
        platform::ui::Extender& site = **found;
        setPointer(platform::ui::vbHourglass);
        const auto view = interfaceOf<lib::IGuiCtrl>(site);
        site.SetVisible(false);
        // The view is asked to close while its site is still in m_controls. Its entry in m_Views
        // goes before UpdateTabsAndBarButtons runs below.
        view->QueryClose();
        m_controls.Remove(key);
        m_Views.remove(key);
    } else {
        // Looking the key up fails like any other step.
        trapped([&] {
            throw ComError(kInvalidProcedureCall, kSource, "no view has the key '" + key + "'");
        });
        if (platform::ui::Extender* const* sdk = m_SdkViews.find(key)) {
            platform::ui::Extender& site = **sdk;
            // Each step has its own trap, so a module that fails to hide or to be removed still
            // loses its entry in m_SdkViews.
            trapped([&] { setPointer(platform::ui::vbHourglass); });
            trapped([&] { site.SetVisible(false); });
            trapped([&] { m_controls.Remove(key); });
            trapped([&] { m_SdkViews.remove(key); });
        }
    }
    // This also runs when no view had the key, so the layout and the pointer are settled in that
    // case too.
    layOut();
    UpdateTabsAndBarButtons();
    setPointer(platform::ui::vbDefault);
}

void ctrlGUIContainer::RemoveAllMenus() {
    // Once the container's window has gone, its tab strip and the windows of its views have gone
    // with it and the views have heard their end: only the collections are left to empty.
    if (window()) {
        if (m_HeaderControl) {
            m_HeaderControl->SetVisible(false);
            interfaceOf<lib::IGuiCtrl>(*m_HeaderControl)->QueryClose();
        }
        // These loops only close and hide; the collections stay unchanged while they are walked
        // and are emptied further down.
        for (platform::ui::Extender* site : m_Views) {
            // The site was added to m_controls under its view key, and its name is used as that
            // key for the tab here and for m_controls below.
            tabSelection->Remove(site->Name());
            const auto view = interfaceOf<lib::IGuiCtrl>(*site);
            trapped([&] { site->SetVisible(false); });
            trapped([&] { view->QueryClose(); });
        }
        for (platform::ui::Extender* site : m_SdkViews) {
            trapped([&] { tabSelection->Remove(site->Name()); });
            trapped([&] { site->SetVisible(false); });
        }
    }
    if (m_HeaderControl) {
        // The name is copied first, because m_HeaderControl is cleared before the control is
        // removed and can then no longer supply it.
        const std::string name = m_HeaderControl->Name();
        m_HeaderControl = nullptr;
        m_controls.Remove(name);
    }
    for (platform::ui::Extender* site : m_Views)
        m_controls.Remove(site->Name());
    for (platform::ui::Extender* site : m_SdkViews)
        m_controls.Remove(site->Name());
    // The lists are replaced last, since the loops above still need them for the names of the
    // sites to remove.
    m_SdkViews = ViewSites();
    m_ViewTitles = platform::com::Collection<std::string>();
    m_Views = ViewSites();
}

} // namespace ctrl
