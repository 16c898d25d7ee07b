#include "Lib/jobs/CGUIObj.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/IGuiCont2.h"
#include "platform/hart/IDDDTMGUI.h"

#include <functional>
#include <thread>

namespace lib {

namespace {

constexpr std::int32_t kTransactionFinished = 3;

// The instance id of this library as a container reports its module's: derived from an address
// inside the library, so that a container of another module never matches it.
std::int32_t libraryInstanceHandle() noexcept {
    static const char anchor = 0;
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&anchor) >> 4);
}

std::int32_t currentThreadId() noexcept {
    return static_cast<std::int32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

bool isTracked(platform::hart::DDObjectKind kind) noexcept {
    return kind == platform::hart::DDObjectKind::Variable ||
           kind == platform::hart::DDObjectKind::Method;
}

} // namespace

void CGUIObj::SetGuiControl(std::shared_ptr<platform::hart::IDDDTMGUI> control) {
    m_GuiControl = std::move(control);
    m_ActiveTLOs.clear();
    const auto container = queryInterface<IGuiCont2>(m_GuiControl);
    m_IsContainer = container != nullptr;
    m_IsLocal = true;
    if (container) {
        m_IsLocal = false;
        ignoreErrors([&] {
            m_IsLocal = container->hAppInstance() == libraryInstanceHandle() &&
                        container->ThreadId() == currentThreadId();
        });
    }
}

bool CGUIObj::IsNewObject(const platform::hart::WorkerDBEntry& DDObject) {
    const auto& definition = DDObject.ObjectDefinition();
    if (!isTracked(definition.Kind()))
        return true;
    const auto held = m_ActiveTLOs.find(definition);
    if (held == m_ActiveTLOs.end()) {
        m_ActiveTLOs.emplace(definition, DDObject.GetCopy());
        return true;
    }
    if (held->second.Equals(DDObject))
        return false;
    held->second = DDObject.GetCopy();
    return true;
}

void CGUIObj::LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) {
    if (!m_GuiControl)
        return;
    if (LifeSignalCode == kTransactionFinished || !m_IsContainer) {
        m_GuiControl->LifeSignal(LifeSignalCode, SignalObject);
        return;
    }
    if (IntervalElapsed(m_LastLifeSignal, kContainerLifeSignalIntervalMs))
        ignoreErrors([&] { m_GuiControl->LifeSignal(LifeSignalCode, SignalObject); });
}

} // namespace lib
