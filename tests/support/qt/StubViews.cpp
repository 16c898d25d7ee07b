#include "tests/support/qt/StubViews.h"

#include "Lib/common/interfaces/IGuiContainer.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDComponents.h"

#include <QPainter>
#include <QWidget>

#include <utility>

namespace testsupport {

namespace {

using platform::com::ComError;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

[[noreturn]] void notImplemented(const char* member) {
    throw ComError(platform::com::E_NOTIMPL, "StubView", std::string(member) + " is not stubbed");
}

const char* text(bool value) {
    return value ? "True" : "False";
}

} // namespace

StubView::StubView(std::shared_ptr<std::vector<std::string>> log,
                   std::shared_ptr<const StubViewBehaviour> behaviour)
    : m_log(std::move(log)), m_behaviour(std::move(behaviour)) {
    if (m_behaviour->minimumSize.isValid())
        window()->setMinimumSize(m_behaviour->minimumSize);
}

void StubView::record(const std::string& member, const std::string& argument) {
    const QWidget* self = window();
    const std::string name = self ? self->objectName().toStdString() : std::string("?");
    m_log->push_back(name + "." + member + "(" + argument + ")");
}

void StubView::onPaint(QPainter& painter) {
    const QWidget* self = window();
    painter.fillRect(self->rect(), m_behaviour->colour);
    painter.setPen(Qt::black);
    painter.drawRect(self->rect().adjusted(0, 0, -1, -1));
    painter.drawText(self->rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(m_menu));
}

// ---- IGuiCtrl -------------------------------------------------------------------------------

void StubView::SetStartMenu(const std::string& vNewValue) {
    record("SetStartMenu", vNewValue);
    std::shared_ptr<platform::hart::IDDComponents> guard;
    if (m_behaviour->takesGuard) {
        const QWidget* self = window();
        const auto container = std::dynamic_pointer_cast<lib::IGuiContainer>(
            platform::ui::Control::ofWindow(self ? self->parentWidget() : nullptr));
        if (container)
            guard = container->GetComponentModel(true);
    }
    if (m_behaviour->missingMenus.count(vNewValue) || (m_behaviour->takesGuard && !guard))
        throw ComError(platform::com::E_NOTIMPL, "OCX", "DD-Object " + vNewValue + " not found");
    m_menu = vNewValue;
    if (QWidget* self = window())
        self->update();
}

void StubView::SetTitle(const std::string& value) {
    record("SetTitle", value);
    m_title = value;
}

void StubView::SetEnabled(bool value) {
    record("SetEnabled", text(value));
    m_enabled = value;
}

void StubView::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    record("CollectRefreshData");
    DynData.Add(DDObjectRef(m_menu + "_refresh", DDObjectKind::Variable));
}

bool StubView::QueryClose() {
    record("QueryClose");
    return false;
}

void StubView::SetIsOnline(bool value) {
    record("SetIsOnline", text(value));
    m_isOnline = value;
}

void StubView::SetActionType(lib::enumGuiActions value) {
    record("SetActionType", std::to_string(value));
    m_actionType = value;
}

void StubView::RefreshAllData() {
    record("RefreshAllData");
}

void StubView::SetSynchronousMode(bool value) {
    record("SetSynchronousMode", text(value));
    m_synchronousMode = value;
}

// ---- IDDDTMGUI ------------------------------------------------------------------------------

void StubView::SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>&) {
    notImplemented("SetErrorHandler");
}

std::shared_ptr<platform::hart::IDDErrorHandler> StubView::ErrorHandler() {
    notImplemented("ErrorHandler");
}

void StubView::SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) {
    notImplemented("SetComponentModel");
}

std::shared_ptr<platform::hart::IDDComponents> StubView::ComponentModel() {
    notImplemented("ComponentModel");
}

void StubView::SetLanguageID(const std::string& Language) {
    record("SetLanguageID", Language);
    m_language = Language;
}

std::shared_ptr<platform::hart::IDDDebugTracer> StubView::TraceObject() {
    notImplemented("TraceObject");
}

void StubView::ShowObject(const platform::hart::WorkerDBEntry& DDObject) {
    record("ShowObject", DDObject.ObjectDefinition().Name());
}

void StubView::HideObject(const platform::hart::WorkerDBEntry& DDObject) {
    record("HideObject", DDObject.ObjectDefinition().Name());
}

void StubView::ObjectError(const platform::hart::WorkerDBEntry&, std::int32_t) {
    notImplemented("ObjectError");
}

void StubView::ResponseCodeError(const platform::hart::StatusByteArray&,
                                 const platform::hart::DDTransactionDef&) {
    notImplemented("ResponseCodeError");
}

void StubView::EvaluationError(const std::string&) {
    notImplemented("EvaluationError");
}

platform::com::Variant StubView::GetObjectValue(const platform::hart::WorkerDBEntry& DDObject) {
    const std::string& name = DDObject.ObjectDefinition().Name();
    record("GetObjectValue", name);
    const auto found = m_behaviour->objectValues.find(name);
    return found == m_behaviour->objectValues.end() ? platform::com::Variant::null()
                                                    : found->second;
}

std::int32_t StubView::ShowUserMessage(std::int32_t&, std::int32_t, const std::string&,
                                       const std::string&, const std::string&, std::int32_t,
                                       const std::shared_ptr<platform::hart::DDVariable>&) {
    notImplemented("ShowUserMessage");
}

void StubView::HideUserMessage(std::int32_t) {
    notImplemented("HideUserMessage");
}

void StubView::LifeSignal(std::int32_t LifeSignalCode, const platform::com::Variant&) {
    record("LifeSignal", std::to_string(LifeSignalCode));
}

void StubView::StopCurrentEditing() {
    record("StopCurrentEditing");
}

std::int32_t StubView::SetUILock() {
    notImplemented("SetUILock");
}

bool StubView::IsUILocked() {
    notImplemented("IsUILocked");
}

void StubView::ReleaseUILock(std::int32_t) {
    notImplemented("ReleaseUILock");
}

// ---- the richer kinds -----------------------------------------------------------------------

void StubUpdatingView::SetLockUpdate(bool Lock) {
    record("SetLockUpdate", text(Lock));
    m_lockUpdate = Lock;
}

void StubUpdatingView::RefreshView() {
    record("RefreshView");
}

void StubObservingView::CollectObservedData(platform::hart::DDObjectList& ObsData) {
    record("CollectObservedData");
    ObsData.Add(DDObjectRef(menu() + "_observed", DDObjectKind::Variable));
}

bool StubPrintingView::DoPrint(const std::string& FunctionID, const std::string& PrintType,
                               platform::com::Variant& PrintResult) {
    record("DoPrint", FunctionID + "," + PrintType);
    if (behaviour().printAnswer)
        PrintResult = platform::com::Variant(behaviour().printResult);
    return behaviour().printAnswer;
}

// ---- registration ---------------------------------------------------------------------------

StubViewClass::StubViewClass(std::string progId, Kind kind,
                             std::shared_ptr<std::vector<std::string>> log)
    : m_registration(std::move(progId), [this, kind, log] {
          std::shared_ptr<StubView> view;
          switch (kind) {
          case Kind::Plain:
              view = std::make_shared<StubView>(log, behaviour);
              break;
          case Kind::Updating:
              view = std::make_shared<StubUpdatingView>(log, behaviour);
              break;
          case Kind::Observing:
              view = std::make_shared<StubObservingView>(log, behaviour);
              break;
          case Kind::Printing:
              view = std::make_shared<StubPrintingView>(log, behaviour);
              break;
          }
          m_views.push_back(view);
          return platform::com::ObjectPtr(std::static_pointer_cast<platform::ui::Control>(view));
      }) {}

std::shared_ptr<StubView> StubViewClass::view(const std::string& key) const {
    for (const auto& weak : m_views)
        if (const auto view = weak.lock())
            if (const QWidget* window = view->window();
                window && window->objectName() == key.c_str())
                return view;
    return nullptr;
}

} // namespace testsupport
