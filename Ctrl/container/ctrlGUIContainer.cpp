// The container's window life cycle: what it creates, its size, its window and timer events,
// the close query, and the helpers the container's other parts share.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/ContainerFunctions.h"
#include "Ctrl/container/ContainerLayout.h"
#include "Ctrl/container/ContainerSettings.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/TabStrip.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtm.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Twips.h"

#include <QFontMetrics>
#include <QWidget>

#include <functional>
#include <thread>

namespace ctrl {

namespace {

using platform::ui::Twips;

const platform::com::ClassRegistration kClass(std::string(ctrlGUIContainer::ProgID),
                                              platform::com::factoryOf<ctrlGUIContainer>());

/// The size of a container for which the registry names none, in twips.
constexpr double kDefaultWidthTwips = 15225;
constexpr double kDefaultHeightTwips = 9525;

/// The registry's size in pixels as twips: `value` times twips per pixel, to the nearest whole
/// twip. A value that is no number counts as missing, so that a typo in the registry cannot keep
/// the user interface from opening.
double sizeInTwips(std::string_view name, double defaultTwips, double twipsPerPixel) {
    const Variant fallback(static_cast<float>(defaultTwips / twipsPerPixel));
    const Variant value =
        ContainerSettings::ReadDtmKeyValue(lib::RegUtil::kDtmKeyPath, name, fallback);
    double pixels = fallback.toDouble();
    ignoreErrors([&] { pixels = value.toDouble(); });
    return platform::com::roundHalfEven(pixels * twipsPerPixel);
}

/// The id of this library's module, which the GUI bridge compares with its own library's.
std::int32_t libraryInstanceHandle() noexcept {
    static const char anchor = 0;
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&anchor) >> 4);
}

} // namespace

ctrlGUIContainer::ctrlGUIContainer() : m_controls(*window(), platform::ui::ScaleMode::Twips) {
    QWidget* self = window();
    self->setFocusPolicy(Qt::NoFocus);

    tabSelection = new TabStrip(self);
    tabSelection->setClickHandler([this] {
        trapErrors([&] { UpdateTabsAndBarButtons(); },
                   [&](const ComError& error) { traceFailure("tabSelection_Click", error); });
    });
    picOnlineState = new QWidget(self);
    picOnlineState->setObjectName("picOnlineState");
    picOnlineState->hide();
    createOnlineStatePanel();

    m_SmallBarSite = &m_controls.Add(SmallBarControl::ProgID, "ctrlSmallBarControl");
    m_SmallBarObject = std::dynamic_pointer_cast<SmallBarControl>(m_SmallBarSite->Object());
    m_SmallBarSite->SetVisible(true);
    m_SmallBarSite->ZOrder(0);
    RemoveBarFromTabOrder();
    connectBar();

    tabSelection->Clear();
    m_BottomBarStyle = lib::bbsBig;

    tmrAsynchronizer.setHandlers(
        [this] {
            trapErrors(
                [&] { tmrAsynchronizer_TimerEvent(); },
                [&](const ComError& error) { traceFailure("tmrAsynchronizer_TimerEvent", error); });
        },
        [this](const Variant& value) {
            trapErrors([&] { tmrAsynchronizer_SignalEvent(value); },
                       [&](const ComError& error) {
                           traceFailure("tmrAsynchronizer_SignalEvent", error);
                       });
        });
    tmrAsynchronizer.Start(kTimerIntervalMs);

    SetWidth(
        static_cast<std::int32_t>(sizeInTwips("Width", kDefaultWidthTwips, Twips::perPixelX())));
    SetHeight(
        static_cast<std::int32_t>(sizeInTwips("Height", kDefaultHeightTwips, Twips::perPixelY())));
}

ctrlGUIContainer::~ctrlGUIContainer() = default;

// ---- size -----------------------------------------------------------------------------------

std::int32_t ctrlGUIContainer::width() const {
    const QWidget* self = window();
    return self ? static_cast<std::int32_t>(
                      platform::com::roundHalfEven(platform::ui::placementInTwips(*self).width))
                : 0;
}

std::int32_t ctrlGUIContainer::height() const {
    const QWidget* self = window();
    return self ? static_cast<std::int32_t>(
                      platform::com::roundHalfEven(platform::ui::placementInTwips(*self).height))
                : 0;
}

void ctrlGUIContainer::SetWidth(std::int32_t value) {
    if (QWidget* self = window()) {
        auto placement = platform::ui::placementInTwips(*self);
        placement.width = value;
        platform::ui::placeInTwips(*self, placement);
    }
}

void ctrlGUIContainer::SetHeight(std::int32_t value) {
    if (QWidget* self = window()) {
        auto placement = platform::ui::placementInTwips(*self);
        placement.height = value;
        platform::ui::placeInTwips(*self, placement);
    }
}

void ctrlGUIContainer::GetClientAreaInfo(float& width, float& height, float& TextHeight) const {
    const QWidget* self = window();
    if (!self)
        throw ComError(E_UNEXPECTED, "ctrlGUIContainer", "the container's window is gone");
    width = static_cast<float>(Twips::fromPixelsX(self->width()));
    height = static_cast<float>(Twips::fromPixelsY(self->height()));
    TextHeight = static_cast<float>(Twips::fromPixelsY(QFontMetrics(self->font()).height()));
}

bool ctrlGUIContainer::IsPrintableFunction(std::int32_t functionId) const {
    if (m_DisablePrintButton)
        return false;
    const ContainerFunction* function = standardFunction(functionId);
    return function && function->printable;
}

// ---- window events --------------------------------------------------------------------------

void ctrlGUIContainer::onResize() {
    layOut();
}

void ctrlGUIContainer::onShow() {
    if (m_ComponentModel && !IsComponentModelUsable())
        return;
    if (!m_SdkViews.empty())
        m_SdkViews.item(1)->SetVisible(true);
    else if (!m_Views.empty())
        m_Views.item(1)->SetVisible(true);
    UpdateBarToolTips();
    UpdateTabsAndBarButtons();
    layOut();
}

void ctrlGUIContainer::onHide() {
    if (!IsContainerBusy())
        ReleaseContainer();
}

void ctrlGUIContainer::onEnterFocus() {
    becomeActiveControl();
}

void ctrlGUIContainer::onExitFocus() {
    if (!m_ComponentModel || !IsComponentModelUsable())
        return;
    const auto gui = bridge();
    if (gui->ActiveControl().get() == static_cast<platform::hart::IDDDTMGUI*>(this))
        gui->SetActiveControl(nullptr);
}

void ctrlGUIContainer::onTerminate() {
    // The bridge holds the container while it is registered: every step runs, so that a failing
    // one cannot keep the container (and through it the set) alive.
    tmrAsynchronizer.setHandlers(nullptr, nullptr);
    ignoreErrors([&] { ReleaseContainer(); });
    // A release that failed on its way still gives the function back: the business object
    // cannot end while it counts the function open.
    ignoreErrors([&] { giveBackFunction(); });
    ignoreErrors([&] { SetComponentModel(nullptr); });
    if (m_ComponentModel) {
        // Unbinding failed without the error trap: leave the bridge all the same.
        ignoreErrors([&] { bridge()->UnregisterCtrl(shared_from_this()); });
        m_ComponentModel.reset();
    }
    m_RefreshPending = false;
}

void ctrlGUIContainer::tmrAsynchronizer_SignalEvent(const Variant& /*value*/) {
    if (IsComponentModelUsable())
        RefreshView();
}

bool ctrlGUIContainer::QueryClose() {
    if (m_SyncProcessLock || m_LockControls)
        return false;
    if (m_HeaderControl)
        interfaceOf<lib::IGuiCtrl>(*m_HeaderControl)->QueryClose();
    for (platform::ui::Extender* site : m_Views)
        interfaceOf<lib::IGuiCtrl>(*site)->QueryClose();
    m_SyncProcessLock = true;
    return true;
}

// ---- shared helpers -------------------------------------------------------------------------

bool ctrlGUIContainer::IsComponentModelUsable() const {
    if (!m_ComponentModel)
        return true;
    bool usable = false;
    ignoreErrors([&] { usable = m_ComponentModel->DDKernel() != nullptr; });
    return usable;
}

std::string ctrlGUIContainer::TranslateText(const std::string& text) {
    return PlinthCtlCompat::TranslateDefault(text);
}

void ctrlGUIContainer::FetchOnlineStateVariable() {
    if (!m_ComponentModel)
        return;
    ignoreErrors([&] {
        const auto kernel = m_ComponentModel->DDKernelExtension();
        if (!kernel)
            return;
        if (auto variable = kernel->ReadVariable(platform::hart::DDObjectRef(
                "__TSY__DTMOnlineState", platform::hart::DDObjectKind::Variable)))
            m_OnlineStateVariable = std::move(variable);
    });
}

std::shared_ptr<lib::CDDDTMGUI> ctrlGUIContainer::bridge() const {
    if (!m_ComponentModel)
        throw ComError(E_UNEXPECTED, "ctrlGUIContainer", "no component set is bound");
    auto gui = std::dynamic_pointer_cast<lib::CDDDTMGUI>(m_ComponentModel->DDGUI());
    if (!gui)
        throw ComError(kTypeMismatch, "ctrlGUIContainer",
                       "the component set's GUI bridge is no CDDDTMGUI");
    return gui;
}

void ctrlGUIContainer::becomeActiveControl() {
    if (m_ComponentModel && IsComponentModelUsable())
        bridge()->SetActiveControl(shared_from_this());
}

void ctrlGUIContainer::UpdateBarToolTips() {
    m_SmallBarObject->UpdateLanguageToolTips();
}

void ctrlGUIContainer::RemoveBarFromTabOrder() {
    m_SmallBarSite->SetTabStop(false);
    m_SmallBarObject->SetTabStop(false);
}

void ctrlGUIContainer::layOut() {
    if (!m_ComponentModel || !IsComponentModelUsable() || !window())
        return;
    ContainerLayout::Parts parts{*window(),
                                 *m_SmallBarSite,
                                 *m_SmallBarObject,
                                 m_HeaderControl,
                                 *tabSelection,
                                 *picOnlineState,
                                 {},
                                 static_cast<double>(m_MinViewWidth),
                                 static_cast<double>(m_MinViewHeight)};
    for (platform::ui::Extender* site : m_Views)
        parts.views.push_back(site);
    for (platform::ui::Extender* site : m_SdkViews)
        parts.views.push_back(site);
    ContainerLayout::apply(parts, m_BottomBarStyle);
}

bool ctrlGUIContainer::IsContainerBusy() const {
    // Any synchronous wait counts, not only one under a message of the container: the code that
    // waits may be a view's, which holds the view, its page and its items across the wait and
    // uses them once the wait returns. The release comes from the timer once the wait is over.
    return lib::modEventDispatcher::GetDispatchLevel() > 0 || m_MessageWindow != nullptr ||
           m_SyncProcessLock || (m_LockControls && !m_LockUpdate);
}

void ctrlGUIContainer::ReleaseContainer(bool notifyFrame) {
    // Without a business object no function was opened, so there is nothing to return.
    if (!m_BusinessObject) {
        if (notifyFrame)
            NotifyFunctionClosed();
        return;
    }
    ++m_releaseDepth;
    const platform::com::ScopeExit leave([&] { --m_releaseDepth; });
    if (m_releaseDepth != 1)
        return;
    const bool bound = m_ComponentModel != nullptr;
    {
        // The window is closed for the frame only once its views are: a view that held the
        // device's loop fixed has freed it and asked its question after. A frame that ends the
        // channel at the notice would otherwise leave the loop fixed. A failing view does not
        // keep the notice back.
        const platform::com::ScopeExit notify([&] {
            if (notifyFrame)
                NotifyFunctionClosed();
        });
        CloseOnlineStatePage();
        if (bound) {
            tmrAsynchronizer.Stop();
            RemoveAllMenus();
        }
    }
    giveBackFunction();
    if (bound)
        m_BusinessObject.reset();
}

void ctrlGUIContainer::giveBackFunction() {
    // A function the business object accepted is given back once, also when no set was bound
    // for it: the business object keeps the frame's data-set lock while it counts it open.
    if (!m_FunctionAnnounced)
        return;
    if (const auto callBack = std::dynamic_pointer_cast<lib::IActiveXCallBack>(m_BusinessObject))
        callBack->AXRelease(m_FunctionId, m_InvokeId);
    m_FunctionAnnounced = false;
}

void ctrlGUIContainer::setPointer(std::int32_t pointer) {
    if (QWidget* self = window())
        platform::ui::SetMousePointer(*self, pointer);
}

void ctrlGUIContainer::traceFailure(std::string_view where, const ComError& error) const noexcept {
    ignoreErrors([&] {
        if (!m_ComponentModel)
            return;
        const auto gui = m_ComponentModel->DDGUI();
        const auto trace = gui ? gui->TraceObject() : nullptr;
        if (trace)
            trace->TraceText(-1, std::string(where) + " failed: " + error.source() + ":" +
                                     std::to_string(error.number()) + "=" + error.description());
    });
}

// ---- IGuiCont2: where the container runs ----------------------------------------------------

std::int32_t ctrlGUIContainer::ThreadId() {
    if (!IsComponentModelUsable())
        return 0;
    return static_cast<std::int32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

std::int32_t ctrlGUIContainer::hAppInstance() {
    return IsComponentModelUsable() ? libraryInstanceHandle() : 0;
}

} // namespace ctrl
