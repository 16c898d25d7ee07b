#pragma once

#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiCtrl2.h"
#include "platform/com/Variant.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDPrint.h"
#include "platform/sdk/SDKUIModule.h"
#include "platform/ui/Control.h"
#include "tests/support/ScopedClassRegistration.h"

#include <QColor>
#include <QSize>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

/// What the views of one stub class do, set by the test; shared by every view of the class.
struct StubViewBehaviour {
    /// Menus whose SetStartMenu fails as a view fails for a menu the DD does not have.
    std::set<std::string> missingMenus;
    /// The smallest size the view lets itself be made, in pixels; empty for none.
    QSize minimumSize;
    /// SetStartMenu takes the container's guard for its work (as the parameter view does) and
    /// fails as for a missing menu when the container refuses it.
    bool takesGuard = false;
    /// GetObjectValue answers, by DD name; Null for other names.
    std::map<std::string, platform::com::Variant> objectValues;
    /// What DoPrint answers, and the result it gives.
    bool printAnswer = true;
    std::string printResult = "print.bmp";
    /// Colour the view is drawn in.
    QColor colour = QColor(250, 250, 250);
};

/// A view of the user-interface container for tests: a control created by ProgID that writes
/// every call the container makes on it into a log shared by the test ("key.Member(argument)",
/// where key is the name the host gave its window) and answers as its class's behaviour says.
/// This base kind offers IGuiCtrl and IDDDTMGUI; the derived kinds add the update, observed-data
/// and print interfaces as the library's views do. Members the container never calls raise
/// E_NOTIMPL.
class StubView : public platform::ui::Control,
                 public lib::IGuiCtrl,
                 public platform::hart::IDDDTMGUI {
public:
    StubView(std::shared_ptr<std::vector<std::string>> log,
             std::shared_ptr<const StubViewBehaviour> behaviour);

    /// The menu SetStartMenu was given last.
    const std::string& menu() const { return m_menu; }
    /// The values the container set, as the view keeps them.
    bool enabled() const { return m_enabled; }
    bool isOnline() const { return m_isOnline; }
    lib::enumGuiActions actionType() const { return m_actionType; }
    bool synchronousMode() const { return m_synchronousMode; }
    const std::string& languageId() const { return m_language; }

    // IGuiCtrl
    void SetStartMenu(const std::string& vNewValue) override;
    std::string Title() override { return m_title; }
    void SetTitle(const std::string& value) override;
    bool Enabled() override { return m_enabled; }
    void SetEnabled(bool value) override;
    /// Adds the reference "<menu>_refresh".
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override;
    /// Answers false.
    bool QueryClose() override;
    bool IsOnline() override { return m_isOnline; }
    void SetIsOnline(bool value) override;
    lib::enumGuiActions ActionType() override { return m_actionType; }
    void SetActionType(lib::enumGuiActions value) override;
    void RefreshAllData() override;
    bool SynchronousMode() override { return m_synchronousMode; }
    void SetSynchronousMode(bool value) override;

    // IDDDTMGUI
    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>& h) override;
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override;
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& m) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    void SetLanguageID(const std::string& Language) override;
    std::string LanguageID() override { return m_language; }
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override;
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject, std::int32_t i) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& s,
                           const platform::hart::DDTransactionDef& t) override;
    void EvaluationError(const std::string& ErrorMessage) override;
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) override;
    std::int32_t ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon,
                                 const std::string& Title, const std::string& Prompt,
                                 const std::string& HelpString, std::int32_t DelayTime,
                                 const std::shared_ptr<platform::hart::DDVariable>& v) override;
    void HideUserMessage(std::int32_t DisplayId) override;
    void LifeSignal(std::int32_t LifeSignalCode, const platform::com::Variant& object) override;
    void StopCurrentEditing() override;
    std::int32_t SetUILock() override;
    bool IsUILocked() override;
    void ReleaseUILock(std::int32_t IdLock) override;

protected:
    void onPaint(QPainter& painter) override;
    void record(const std::string& member, const std::string& argument = {});
    const StubViewBehaviour& behaviour() const { return *m_behaviour; }

private:
    std::shared_ptr<std::vector<std::string>> m_log;
    std::shared_ptr<const StubViewBehaviour> m_behaviour;
    std::string m_menu;
    std::string m_title;
    std::string m_language;
    bool m_enabled = true;
    bool m_isOnline = false;
    bool m_synchronousMode = false;
    lib::enumGuiActions m_actionType = lib::enumGuiActions(0);
};

/// A view that also takes update locks and refreshes (IDDDTMGUIUpdateControl), as every view of
/// the library does.
class StubUpdatingView : public StubView, public platform::hart::IDDDTMGUIUpdateControl {
public:
    using StubView::StubView;
    bool LockUpdate() override { return m_lockUpdate; }
    void SetLockUpdate(bool Lock) override;
    void RefreshView() override;

private:
    bool m_lockUpdate = false;
};

/// A view that reports what it observes (IGuiCtrl2), as the parameter view does: adds the
/// reference "<menu>_observed".
class StubObservingView : public StubUpdatingView, public lib::IGuiCtrl2 {
public:
    using StubUpdatingView::StubUpdatingView;
    void CollectObservedData(platform::hart::DDObjectList& ObsData) override;
};

/// An observing view that prints (IDDPrint), as the trend view does.
class StubPrintingView : public StubObservingView, public platform::hart::IDDPrint {
public:
    using StubObservingView::StubObservingView;
    bool DoPrint(const std::string& FunctionID, const std::string& PrintType,
                 platform::com::Variant& PrintResult) override;
};

/// A user-interface module of the device SDK: a control with a state and nothing else.
class StubSdkModule : public platform::ui::Control, public platform::sdk::SDKUIModule {
public:
    std::int32_t State() override { return state; }
    std::int32_t state = 0;
};

/// Registers `progId` for its lifetime as a stub view class of `Kind`: every view it creates
/// writes into `log` and follows `behaviour`, and stays reachable through view().
class StubViewClass {
public:
    enum class Kind { Plain, Updating, Observing, Printing };

    StubViewClass(std::string progId, Kind kind, std::shared_ptr<std::vector<std::string>> log);

    /// The live view whose window the host named `key`; nullptr when there is none.
    std::shared_ptr<StubView> view(const std::string& key) const;

    const std::shared_ptr<StubViewBehaviour> behaviour = std::make_shared<StubViewBehaviour>();

private:
    std::vector<std::weak_ptr<StubView>> m_views;
    ScopedClassRegistration m_registration;
};

} // namespace testsupport
