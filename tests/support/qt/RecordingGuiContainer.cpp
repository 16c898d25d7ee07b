#include "tests/support/qt/RecordingGuiContainer.h"

#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiCtrl2.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDObjectList.h"
#include "platform/ui/Extender.h"

#include <QWidget>

namespace testsupport {

using platform::hart::IDDComponents;

/// The container's component set while the guard lives, which holds the container's lock.
class RecordingGuiContainer::Guard final : public IDDComponents {
public:
    Guard(std::shared_ptr<Lock> lock, std::shared_ptr<IDDComponents> set)
        : m_lock(std::move(lock)), m_set(std::move(set)) {
        m_lock->held = true;
    }
    ~Guard() override { m_lock->held = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return m_set->DDKernel(); }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override {
        return m_set->DDKernelExtension();
    }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return m_set->KernelInformation();
    }
    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                 const std::string& CurrentMethodName) override {
        return m_set->DDBuiltinLib(CurrentObject, CurrentMethodName);
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override {
        return m_set->DDWorkerDB();
    }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return m_set->DDGUI(); }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override {
        return m_set->HARTComm();
    }
    void Upload(const std::optional<platform::hart::DDObjectRef>& Definition) override {
        m_set->Upload(Definition);
    }
    void Download(const std::optional<platform::hart::DDObjectRef>& Definition) override {
        m_set->Download(Definition);
    }
    void WriteChanges() override { m_set->WriteChanges(); }

private:
    std::shared_ptr<Lock> m_lock;
    std::shared_ptr<IDDComponents> m_set;
};

RecordingGuiContainer::RecordingGuiContainer()
    : m_controls(*window(), platform::ui::ScaleMode::Pixels) {}

std::shared_ptr<RecordingGuiContainer> RecordingGuiContainer::create(QWidget& host) {
    std::shared_ptr<RecordingGuiContainer> container(new RecordingGuiContainer);
    container->adopt(container, &host);
    container->window()->setGeometry(0, 0, host.width(), host.height());
    container->window()->show();
    return container;
}

std::shared_ptr<platform::ui::Control> RecordingGuiContainer::addView(const std::string& progId,
                                                                      const std::string& name) {
    platform::ui::Extender& view = m_controls.Add(progId, name);
    m_views.push_back(&view);
    view.Move(0, 0, window()->width(), window()->height());
    view.SetVisible(true);
    if (m_set)
        if (const auto gui = std::dynamic_pointer_cast<platform::hart::IDDDTMGUI>(view.Object()))
            gui->SetComponentModel(m_set);
    return view.Object();
}

void RecordingGuiContainer::onResize() {
    for (platform::ui::Extender* view : m_views)
        view->Move(0, 0, window()->width(), window()->height());
}

template <class I> std::vector<std::shared_ptr<I>> RecordingGuiContainer::views() const {
    std::vector<std::shared_ptr<I>> found;
    for (platform::ui::Extender* view : m_views)
        if (auto as = std::dynamic_pointer_cast<I>(view->Object()))
            found.push_back(std::move(as));
    return found;
}

void RecordingGuiContainer::SetActiveCtrl(platform::com::ObjectPtr value) {
    activeCtrlHistory.push_back(value);
    m_activeCtrl = std::move(value);
}

std::shared_ptr<IDDComponents> RecordingGuiContainer::GetComponentModel(bool Synchoneous) {
    if (m_lock->held || !m_set) {
        ++refusals;
        if (Synchoneous)
            ++tracedRefusals;
        return nullptr;
    }
    return std::make_shared<Guard>(m_lock, m_set);
}

void RecordingGuiContainer::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    if (m_lockControls)
        return;
    for (const auto& view : views<lib::IGuiCtrl>())
        view->CollectRefreshData(DynData);
}

void RecordingGuiContainer::CollectObservedData(platform::hart::DDObjectList& ObsData) {
    for (const auto& view : views<lib::IGuiCtrl2>())
        view->CollectObservedData(ObsData);
}

void RecordingGuiContainer::SetComponentModel(const std::shared_ptr<IDDComponents>& Model) {
    if (m_set)
        if (const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(m_set->DDGUI()))
            bridge->UnregisterCtrl(shared_from_this());
    m_set = Model;
    if (m_set)
        if (const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(m_set->DDGUI()))
            bridge->RegisterCtrl(shared_from_this());
    for (const auto& view : views<platform::hart::IDDDTMGUI>())
        view->SetComponentModel(m_set);
}

void RecordingGuiContainer::ShowObject(const platform::hart::WorkerDBEntry& DDObject) {
    for (const auto& view : views<platform::hart::IDDDTMGUI>())
        view->ShowObject(DDObject);
}

void RecordingGuiContainer::HideObject(const platform::hart::WorkerDBEntry& DDObject) {
    for (const auto& view : views<platform::hart::IDDDTMGUI>())
        view->HideObject(DDObject);
}

void RecordingGuiContainer::ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                                        std::int32_t ItemIndex) {
    errors.push_back("ObjectError(" + DDObject.ObjectDefinition().Name() + "," +
                     std::to_string(ItemIndex) + ")");
}

void RecordingGuiContainer::EvaluationError(const std::string& ErrorMessage) {
    errors.push_back(ErrorMessage);
}

platform::com::Variant
RecordingGuiContainer::GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) {
    for (const auto& view : views<platform::hart::IDDDTMGUI>()) {
        platform::com::Variant value = view->GetObjectValue(DDObject);
        if (!value.isNull() && !value.isEmpty())
            return value;
    }
    return platform::com::Variant::null();
}

void RecordingGuiContainer::LifeSignal(std::int32_t LifeSignalCode,
                                       const platform::com::Variant& SignalObject) {
    for (const auto& view : views<platform::hart::IDDDTMGUI>())
        view->LifeSignal(LifeSignalCode, SignalObject);
}

void RecordingGuiContainer::StopCurrentEditing() {
    for (const auto& view : views<platform::hart::IDDDTMGUI>())
        view->StopCurrentEditing();
}

} // namespace testsupport
