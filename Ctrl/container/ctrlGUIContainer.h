#pragma once

#include "Ctrl/ActiveCtrlHolder.h"
#include "Ctrl/PlatformNames.h"
#include "Ctrl/container/CtrlEnums.h"
#include "Ctrl/container/clsIESubclass.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IGuiCont2.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/Collection.h"
#include "platform/fdt/IDtmActiveXControl.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDPrint.h"
#include "platform/sdk/ISDKUIContainer.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QLabel;
class QTextBrowser;
class QWidget;

namespace platform::fdt {
class IDtm;
class IDtmEvents;
} // namespace platform::fdt

namespace platform::hart {
class KernelInformation;
}

namespace lib {
class CDDDTMGUI;
class IFdtModelProvider;
} // namespace lib

namespace ctrl {

class ModalMessageWindow;

class SmallBarControl;
class TabStrip;

/// The user-interface container: the control the frame opens for every DTM function but About.
/// It binds itself to a component set and registers with that set's GUI bridge, hosts the
/// function's views (controls created by ProgID) in the tabs of its tab strip, passes on to them
/// what the bridge tells it, hands them guarded access to the set, and carries the bottom bar.
///
/// Created by its ProgID (the class registry holds it as a shared object); its window belongs to
/// the host that adopts it and keeps the object alive. While bound it is registered with the set's
/// bridge, which holds it too: unbinding (ComponentModel nullptr, also done when its window is
/// destroyed) ends that. Measures in twips.
///
/// The error-trap flag (registry "UseErrorHandler", on by default) decides for many members
/// whether they go on past a failing view, header control or outside object or fail with the
/// first error; each member says which of its steps it covers.
class ctrlGUIContainer final : public platform::ui::Control,
                               public platform::fdt::IDtmActiveXControl,
                               public lib::QuietGuiControl,
                               public platform::hart::IDDDTMGUIUpdateControl,
                               public platform::hart::IDDPrint,
                               public lib::IGuiContainer,
                               public lib::IGuiCont2,
                               public platform::sdk::ISDKUIContainer,
                               public ActiveCtrlHolder,
                               public std::enable_shared_from_this<ctrlGUIContainer> {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlGUIContainer";
    static constexpr std::string_view CLSID = "{44F95750-8E46-4691-AB71-0A5A8EA7AB03}";
    /// The view a menu is started in when no ProgID is given: the parameter view.
    static constexpr std::string_view kDefaultViewProgID = "TSYHKV_H__301Ctrl.ctrlStdParam";
    /// Interval of the container's own timer, in milliseconds.
    static constexpr std::int32_t kTimerIntervalMs = 200;

    /// Creates the bottom bar (by its ProgID, as the child "ctrlSmallBarControl"), the tab strip
    /// and the online-state panel, starts the timer and takes the size from the DTM key ("Width"
    /// and "Height" in pixels; 15225 by 9525 twips without them). Raises when the bar cannot be
    /// created or no dispatcher runs on the thread.
    ctrlGUIContainer();
    ~ctrlGUIContainer() override;

    // ---- public members of the control ----

    /// The control's width and height in twips, to the nearest twip (halves to even).
    std::int32_t width() const;
    void SetWidth(std::int32_t value);
    std::int32_t height() const;
    void SetHeight(std::int32_t value);

    /// Whether the container may close: false while the process lock or the controls lock is
    /// held. Otherwise asks the header control and every view (their answers are not used; a
    /// failure reaches the caller), takes the process lock for good and answers true.
    bool QueryClose();

    /// The client area's width and height and the height of a line of text, in twips.
    void GetClientAreaInfo(float& width, float& height, float& TextHeight) const;

    /// Starts a view of ProgID `SubCtrlName` (the parameter view when empty; the variable then
    /// holds its ProgID) on the DD menu `HartName` in a new tab titled `Title` (a multi-language
    /// text) and selects it. False, with nothing changed, when the control cannot be added (no
    /// such class, or a view of that key runs already). A failure of the view's start is
    /// reported to the bridge as the evaluation error "Failed to start Menu:..." and what was
    /// added is removed again; the answer is false. Failures before the view is started (a
    /// control that is no view) reach the caller and leave what was added.
    bool StartMenu(const std::string& HartName, std::string& Title, lib::enumGuiActions& ActionType,
                   std::string& SubCtrlName);

    /// Removes the view of `HartName` and `SubCtrlName` (defaulted as by StartMenu) with its tab,
    /// or the SDK module of that key. A key no view has removes nothing; without the error trap
    /// the failure reaches the caller.
    void RemoveMenu(const std::string& HartName, std::string& SubCtrlName);

    /// Starts the device SDK's module `SubCtrlName` on `HartName` in a new tab titled `Title`;
    /// `Module` receives the module. A control that cannot be added, or that is no SDK module,
    /// is reported in a message box and answers false. The work of StartSDKUI.
    bool StartViewBySdk(const std::string& HartName, std::string& Title,
                        std::shared_ptr<platform::sdk::SDKUIModule>& Module,
                        std::int32_t& ActionType, std::string& SubCtrlName);

    /// Asks the business object for a download (upload) of the whole device under a new invoke
    /// id; nothing without a business object that offers online parameters.
    void DoDownload();
    void DoUpload();
    /// A download of the changes under the fixed invoke id platform::fdt::kWriteChangesInvokeId.
    void DoWrite();
    /// Takes over a value still being edited, then asks the business object to print the
    /// function; a failure is reported to the bridge as "Error On Printing: ...".
    void DoPrint();

    /// Whether function `functionId` can be printed: never with "DisablePrintButton" set, else
    /// the standard functions 1, 2, 16, 32, 64, 128, 256, 512 and 1024.
    bool IsPrintableFunction(std::int32_t functionId) const;

    /// A view keeps the control that has the user's attention here; the container never reads
    /// it.
    const ObjectPtr& ActiveCtrl() const override { return m_ActiveCtrl; }
    void SetActiveCtrl(ObjectPtr value) override { m_ActiveCtrl = std::move(value); }
    bool TemporaryFocusChange() const { return m_TemporaryFocusChange; }
    void SetTemporaryFocusChange(bool value) { m_TemporaryFocusChange = value; }

    // ---- IDtmActiveXControl ----

    /// Opens the function that `functionCall` names for `dtm`: reads the container's registry
    /// switches, announces the function to the business object (AXInitialize), lets the device
    /// SDK take it over or binds the function's component set and starts its views, selects the
    /// first tab and posts the first refresh. False when the DTM or the function cannot be taken;
    /// ComError 0x80041004 when the function id or the print list cannot be read. A failure after
    /// the business object accepted the function gives the function back before it is passed on.
    bool Init(const std::string& invokeId, const std::string& functionCall,
              const std::shared_ptr<platform::fdt::IDtm>& dtm) override;
    /// Ends the function: false while another modal function of the DTM is open (the user is
    /// warned) or an SDK module is not ready; true when the container is released or, while it is
    /// busy, its release is retried from the timer. Tells the frame the parameters changed and
    /// the user interface closed, and gives the function back to the business object.
    bool PrepareToRelease() override;

    /// The function id Init read; 0 before.
    std::int32_t FunctionId() const { return m_FunctionId; }
    /// Whether the function works on the online component set.
    bool OnlineFunction() const { return m_OnlineFunction; }

    // ---- IDDDTMGUI ----

    // Deciding whether a DD error is handled is the GUI bridge's job, before it reports to its
    // controls: the container keeps no error handler, and locks through LockControls, not the
    // UI lock; those members are the quiet control's.
    /// Binds to `Model`: registers with its GUI bridge (a failure there fails the call and binds
    /// nothing), reads the container's registry settings, creates the header control they name
    /// and copies the bridge's LockUpdate. nullptr unbinds: the container leaves the bridge.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        return m_ComponentModel;
    }
    /// Makes `Language` the library's default language and retranslates the tabs, the status
    /// text and the views; passes the code on to the header control and the views first.
    void SetLanguageID(const std::string& Language) override;
    /// The library's default language without its leading "|".
    std::string LanguageID() override;
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    /// The DD error members are not the container's: E_NOTIMPL.
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                     std::int32_t ItemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                           const platform::hart::DDTransactionDef& trans) override;
    void EvaluationError(const std::string& ErrorMessage) override;
    /// The value a visible view is editing for the object; the last visible view with an answer
    /// that is not Null wins; Null when none has one.
    Variant GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Shows the message in a modal window of its own and waits: 0 acknowledged (or its delay
    /// ran out), -2 cancelled, closed by its title bar or by HideUserMessage. `DisplayId` is not
    /// used.
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    /// Closes the innermost message window; `DisplayId` is not used.
    void HideUserMessage(std::int32_t DisplayId) override;
    void LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) override;
    void StopCurrentEditing() override;

    // ---- IDDDTMGUIUpdateControl ----

    bool LockUpdate() override { return m_LockUpdate; }
    /// Stores the lock and passes it on to every view that takes it.
    void SetLockUpdate(bool Lock) override;
    /// Checks the connection of an online function, refreshes the header control and every view.
    /// Done while the process lock is held, it is repeated once when the lock goes.
    void RefreshView() override;

    // ---- IDDPrint ----

    /// Passes the request to the view that `FunctionID` ("menu [ProgID]") names; false when
    /// there is none, it cannot print or it fails.
    bool DoPrint(const std::string& FunctionID, const std::string& PrintType,
                 Variant& PrintResult) override;

    // ---- IGuiContainer ----

    bool SyncProcessLock() override { return m_SyncProcessLock; }
    /// Sets the process lock with the hourglass; releasing it runs a refresh held back meanwhile.
    void SetSyncProcessLock(bool value) override;
    /// A guard over the bound set that holds the process lock while it lives; nullptr while the
    /// lock is held (traced at level -1 when `Synchoneous`) or when the set is no longer usable.
    std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool Synchoneous) override;
    bool LockControls() override { return m_LockControls; }
    /// Locks or unlocks the tab strip, the views and the container itself.
    void SetLockControls(bool value) override;
    /// Removes the header control and every view with their tabs.
    void RemoveAllMenus() override;
    /// Stores the help file and enables the Help button when it can be offered. Raises when the
    /// container has no business object (after storing).
    void SetExternalHelpFile(const std::string& value) override;
    /// The stored style; reading it lays the container out, which is when a new style shows.
    lib::enumBottomBarStyle BottomBarStyle() override;
    void SetBottomBarStyle(lib::enumBottomBarStyle value) override { m_BottomBarStyle = value; }

    // ---- IGuiCont2 ----

    /// Ids of the library's thread and module; 0 while the bound set is not usable.
    std::int32_t ThreadId() override;
    std::int32_t hAppInstance() override;
    /// What the views without observed data need refreshed (nothing while locked).
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override;
    /// What the views with observed data observe (nothing while locked, nor for an online
    /// function while not connected).
    void CollectObservedData(platform::hart::DDObjectList& ObsData) override;

    // ---- ISDKUIContainer ----

    /// Starts the SDK module in a tab titled with its ProgID, on the DD's offline parameter
    /// menu; nullptr when it could not be started.
    std::shared_ptr<platform::sdk::SDKUIModule> StartSDKUI(const std::string& strProgID) override;

protected:
    void onResize() override;
    void onShow() override;
    void onHide() override;
    void onEnterFocus() override;
    void onExitFocus() override;
    void onTerminate() override;

private:
    using ViewSites = platform::com::Collection<platform::ui::Extender*>;

    // The states of a release that found the container busy. The timer retries it; a release
    // busy for all retries tells the frame that the function closed, once, and keeps trying.
    static constexpr std::int32_t kNoReleasePending = 0;
    static constexpr std::int32_t kClosingNoticesSent = 1;
    static constexpr std::int32_t kFirstReleaseRetry = 2;
    static constexpr std::int32_t kLastReleaseRetry = 22;

    // Shared helpers.
    bool IsComponentModelUsable() const;
    static std::string TranslateText(const std::string& text);
    void FetchOnlineStateVariable();
    /// The bound set's bridge as the class it is; raises when it is none.
    std::shared_ptr<lib::CDDDTMGUI> bridge() const;
    /// Makes the container the bridge's active control when a usable set is bound.
    void becomeActiveControl();
    void UpdateBarToolTips();
    void RemoveBarFromTabOrder();
    void UpdateTabsAndBarButtons();
    void layOut();
    /// Whether a release now would take the views from beneath code that still holds them: a
    /// synchronous wait runs (a view's method, edit or page step waiting for the device), a
    /// message of the container waits for its answer, a view holds the process lock, or the
    /// controls are locked while the update lock is not set.
    bool IsContainerBusy() const;
    /// Closes the views and gives the function back to the business object. With
    /// `notifyFrame` the frame hears that the window closed (NotifyFunctionClosed) once the views
    /// are closed, before the function is given back.
    void ReleaseContainer(bool notifyFrame = false);
    /// Gives the function the business object accepted back to it (AXRelease), once.
    void giveBackFunction();
    void setPointer(std::int32_t pointer);
    /// The interface `I` of a hosted control; a control that lacks it raises kTypeMismatch, so that
    /// the member that needs it fails.
    template <class I> static std::shared_ptr<I> interfaceOf(const platform::ui::Extender& site);
    /// Runs `step` under the error-trap flag: with it on a failure is dropped, else it reaches
    /// the caller.
    template <class Step> void trapped(Step&& step) const;
    /// Traces a failure of an event handler at level -1 through the bound set's bridge.
    void traceFailure(std::string_view where, const ComError& error) const noexcept;

    // Binding.
    void bind(const std::shared_ptr<platform::hart::IDDComponents>& Model);
    void unbind();

    // Views.
    /// The view key of `HartName` and `SubCtrlName`, which an empty name defaults first.
    std::string viewKey(const std::string& HartName, std::string& SubCtrlName) const;
    /// Tab stop, size probe and a new tab under `key` for a control just added.
    void openTab(platform::ui::Extender& site, const std::string& key);
    /// The tab's caption and title, the layout, and the new tab selected.
    void showTab(platform::ui::Extender& site, const std::string& key, const std::string& Title,
                 bool wasVisible);
    void sizeProbe(platform::ui::Extender& site);
    void reportFailedStart(const std::string& HartName, const std::string& Title,
                           const std::string& SubCtrlName);

    // Events of the timer.
    void tmrAsynchronizer_SignalEvent(const Variant& value);
    void tmrAsynchronizer_TimerEvent();

    // Entry and release.
    bool initSteps(const std::string& invokeId, const std::string& functionCall,
                   const std::shared_ptr<platform::fdt::IDtm>& dtm);
    /// The SDK's takeover of the function; true when a module took it over.
    bool trySdkTakeover(platform::hart::KernelInformation& information);
    void dispatchFunction();
    /// StartMenu of the DD's standard menu `number`: its name stripped (unless `strip` is false),
    /// the view of its brackets or `progId`, the standard text `titleId` as title.
    void startStandardMenu(lib::StandardMenuNumbers number, lib::enumDDResourceIDs titleId,
                           lib::enumGuiActions action, std::string_view progId = {},
                           bool strip = true);
    void setOnlineFunction(bool value);
    void traceInit();
    bool NotifyFunctionClosed();
    std::string GetModalSdkLabel(std::int32_t functionId);
    /// The SDKConf.xml of the DD folder as text; empty when there is none.
    std::string sdkConfiguration();

    // Commands of the bottom bar.
    class BarSink;
    enum class Transfer { Download, Upload, Write };
    void connectBar();
    void m_SmallBarObject_OnBarButtonClick(enumBarButtons ButtonType);
    void m_SmallBarObject_OnBarButtonKeyPress(enumBarButtons ButtonType, std::int16_t KeyAscii);
    void requestTransfer(Transfer kind);
    /// Asks the business object to run function `functionId` (-1 reconnect, -2 refresh) under
    /// an internal invoke id; failures are dropped.
    void invokeInternalFunction(std::int32_t functionId);
    /// Writes the defaults of the DD's up- and download menu (its direct variables) into the
    /// worker database; the host locale gets the user's nation id.
    void setDefaultValues();
    /// Asks the user whether the default values may replace the data set's; true for OK. Needs
    /// a bound component set.
    bool confirmDefaultValues();
    /// Writes the user's nation id (0 when unknown to the query) into "__TSY__HostLocale".
    static void WriteHostLocale(platform::hart::IDDComponents& ComponentSet);
    void openHelp();
    /// Moves the keyboard focus into the content: the tab strip when shown, else the views.
    void FocusContent();
    /// The first of BasePath + ".html", ".htm", ".pdf", ".chm" that exists.
    static bool FindHelpFile(const std::string& BasePath, std::string& FoundPath);
    /// The library's help file in the container's language, else in English, else the plain one;
    /// empty when there is none.
    std::string LocateHelpFile() const;

    // The online-state panel.
    class OnlineStateResizer;
    void createOnlineStatePanel();
    void picOnlineState_Resize();
    /// Shows the page at `path` when the file exists.
    bool ShowPageInBrowser(const std::string& path);
    /// The page is loaded: its right-button messages and commands are kept from the browser.
    void wbOnlineState_DocumentComplete();
    /// Shows the online-status page of the DD folder or of the library folder in the container's
    /// language, else the plain page, else the English one; the picture when none exists. Once
    /// until the page is closed again.
    void OpenOnlineStatePage(lib::IFdtModelProvider& provider);
    void CloseOnlineStatePage();

    // Status display.
    void UpdateTransferStatistics();
    void showOnlineStateText();

    platform::ui::Controls m_controls;
    /// A child of the container's window: it goes with the window, before the container hears
    /// its end.
    QPointer<TabStrip> tabSelection;
    QWidget* picOnlineState = nullptr;
    /// The browser control; the page shows in its document view.
    QWidget* wbOnlineState = nullptr;
    QTextBrowser* m_onlineStateView = nullptr;
    clsIESubclass m_BrowserSubclass;
    QLabel* imgOnline = nullptr;
    bool m_OnlineStatePrepared = false;
    bool m_PageInBrowser = false;
    platform::ui::Extender* m_SmallBarSite = nullptr;
    std::shared_ptr<SmallBarControl> m_SmallBarObject;
    std::shared_ptr<BarSink> m_barSink;
    platform::async::Asynchronizer tmrAsynchronizer;

    // The function the container shows; Init sets it.
    std::shared_ptr<platform::fdt::IDtm> m_BusinessObject;
    std::string m_InvokeId;
    std::int32_t m_FunctionId = 0;
    bool m_OnlineFunction = false;
    bool m_DisablePrintButton = false;
    std::string m_ExternalHelpFile;
    std::string m_FunctionCall;
    std::string m_InitTrace;
    std::string m_SystemTag;
    std::shared_ptr<platform::fdt::IDtmEvents> m_FrameEvents;
    platform::com::ObjectPtr m_SdkManager;
    std::string m_DDSubKey;
    bool m_HideDefaultButton = false;
    bool m_FunctionPrintDisabled = false;
    bool m_PrintAvailable = false;
    /// The business object accepted the function (AXInitialize): it is given back once.
    bool m_FunctionAnnounced = false;
    /// The release-retry counter: kNoReleasePending, kClosingNoticesSent, or a busy release's
    /// retries counted from kFirstReleaseRetry up to kLastReleaseRetry. Never back to 0.
    std::int32_t m_ReleaseRetryCounter = kNoReleasePending;

    // Status display.
    bool m_Disturbed = false;
    bool m_Checking = false;
    bool m_ProgressTitleShown = false;
    std::string m_LastTransferText;
    std::string m_AverageTransferText;

    // The binding and the settings it reads.
    std::shared_ptr<platform::hart::IDDComponents> m_ComponentModel;
    lib::enumBottomBarStyle m_BottomBarStyle = lib::bbsBig;
    bool m_UseConnectionMenu = true;
    bool m_UseErrorHandler = true;
    bool m_HelpAvailable = false;
    platform::ui::Extender* m_HeaderControl = nullptr;
    std::string m_LanguageCode;
    std::optional<platform::hart::DDVariable> m_OnlineStateVariable;
    bool m_Connected = false;
    /// The window of the user message being shown; nullptr when none is, or HideUserMessage
    /// closed it. Owned by the ShowUserMessage that waits for it.
    ModalMessageWindow* m_MessageWindow = nullptr;
    /// The window that was active when the last message was shown.
    QPointer<QWidget> m_windowBeforeMessage;

    // Views and tabs.
    ViewSites m_Views;
    ViewSites m_SdkViews;
    platform::com::Collection<std::string> m_ViewTitles;
    std::int32_t m_MinViewWidth = 0;
    std::int32_t m_MinViewHeight = 0;

    // Locks.
    bool m_SyncProcessLock = false;
    bool m_LockControls = false;
    bool m_LockUpdate = false;
    bool m_RefreshPending = false;
    std::int16_t m_releaseDepth = 0;

    ObjectPtr m_ActiveCtrl;
    bool m_TemporaryFocusChange = false;
};

template <class I>
std::shared_ptr<I> ctrlGUIContainer::interfaceOf(const platform::ui::Extender& site) {
    auto object = std::dynamic_pointer_cast<I>(site.Object());
    if (!object)
        throw ComError(kTypeMismatch, "ctrlGUIContainer",
                       "the control '" + site.Name() + "' does not offer the interface needed");
    return object;
}

template <class Step> void ctrlGUIContainer::trapped(Step&& step) const {
    if (m_UseErrorHandler)
        ignoreErrors(std::forward<Step>(step));
    else
        std::forward<Step>(step)();
}

} // namespace ctrl
