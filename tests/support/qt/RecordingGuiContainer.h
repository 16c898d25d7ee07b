#pragma once

#include "Ctrl/ActiveCtrlHolder.h"
#include "Lib/common/interfaces/IGuiCont2.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// A user-interface container for the views' tests: a control that hosts views created by ProgID,
/// fills its window with each, and hands them its component set through a guard that holds its
/// process lock, as the real container does. A test sets the lock (SetSyncProcessLock(true)) to
/// play another operation holding it: every request is then refused and recorded.
///
/// Bound to a component set (SetComponentModel), it registers itself with the set's GUI bridge
/// and passes on to its views what the bridge tells it (ShowObject, HideObject, LifeSignal,
/// StopCurrentEditing, GetObjectValue) and what the bridge asks (refresh and observed data). It
/// keeps what views write into ActiveCtrl, and the errors the bridge reports to it.
class RecordingGuiContainer : public platform::ui::Control,
                              public lib::IGuiContainer,
                              public lib::IGuiCont2,
                              public platform::hart::IDDDTMGUI,
                              public ctrl::ActiveCtrlHolder,
                              public std::enable_shared_from_this<RecordingGuiContainer> {
public:
    /// A container whose window sits in `host`, shown, as large as `host`.
    static std::shared_ptr<RecordingGuiContainer> create(QWidget& host);

    /// Adds a view of ProgID `progId` under `name`, shown and as large as the container, and
    /// gives it the bound component set; answers the view's object.
    std::shared_ptr<platform::ui::Control> addView(const std::string& progId,
                                                   const std::string& name);

    /// Requests for the component set refused so far; those made with tracing asked.
    std::int32_t refusals = 0;
    std::int32_t tracedRefusals = 0;
    /// Every value views wrote into ActiveCtrl, in order (nullptr for none).
    std::vector<platform::com::ObjectPtr> activeCtrlHistory;
    /// Object and evaluation errors the bridge reported ("ObjectError(name,index)", text).
    std::vector<std::string> errors;

    // ActiveCtrlHolder
    const platform::com::ObjectPtr& ActiveCtrl() const override { return m_activeCtrl; }
    void SetActiveCtrl(platform::com::ObjectPtr value) override;

    // IGuiContainer
    bool SyncProcessLock() override { return m_lock->held; }
    void SetSyncProcessLock(bool value) override { m_lock->held = value; }
    std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool Synchoneous) override;
    bool LockControls() override { return m_lockControls; }
    void SetLockControls(bool value) override { m_lockControls = value; }
    void RemoveAllMenus() override {}
    void SetExternalHelpFile(const std::string&) override {}
    lib::enumBottomBarStyle BottomBarStyle() override { return m_bottomBarStyle; }
    void SetBottomBarStyle(lib::enumBottomBarStyle value) override { m_bottomBarStyle = value; }

    // IGuiCont2
    std::int32_t ThreadId() override { return 0; }
    std::int32_t hAppInstance() override { return 0; }
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override;
    void CollectObservedData(platform::hart::DDObjectList& ObsData) override;

    // IDDDTMGUI
    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>&) override {}
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override { return nullptr; }
    /// Binds the container to `Model` (nullptr unbinds): registers it with the set's GUI bridge
    /// and gives the set to every view.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override { return m_set; }
    void SetLanguageID(const std::string& Language) override { m_language = Language; }
    std::string LanguageID() override { return m_language; }
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override { return nullptr; }
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                     std::int32_t ItemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray&,
                           const platform::hart::DDTransactionDef&) override {}
    void EvaluationError(const std::string& ErrorMessage) override;
    /// The first value a view holds for the object; Null when none holds one.
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) override;
    std::int32_t ShowUserMessage(std::int32_t&, std::int32_t, const std::string&,
                                 const std::string&, const std::string&, std::int32_t,
                                 const std::shared_ptr<platform::hart::DDVariable>&) override {
        return 0;
    }
    void HideUserMessage(std::int32_t) override {}
    void LifeSignal(std::int32_t LifeSignalCode,
                    const platform::com::Variant& SignalObject) override;
    void StopCurrentEditing() override;
    std::int32_t SetUILock() override { return 0; }
    bool IsUILocked() override { return false; }
    void ReleaseUILock(std::int32_t) override {}

protected:
    void onResize() override;

private:
    RecordingGuiContainer();

    struct Lock {
        bool held = false;
    };
    class Guard;

    /// The views as the interface `I`, in the order they were added.
    template <class I> std::vector<std::shared_ptr<I>> views() const;

    platform::ui::Controls m_controls;
    std::vector<platform::ui::Extender*> m_views;
    std::shared_ptr<Lock> m_lock = std::make_shared<Lock>();
    std::shared_ptr<platform::hart::IDDComponents> m_set;
    platform::com::ObjectPtr m_activeCtrl;
    std::string m_language = "en";
    bool m_lockControls = false;
    lib::enumBottomBarStyle m_bottomBarStyle = lib::bbsBig;
};

} // namespace testsupport
