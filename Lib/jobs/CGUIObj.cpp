/*
 * Wraps one registered control for the GUI bridge and adds what the control does not do itself: it
 * filters repeated entries, thins out life signals and remembers which objects a container shows
 * or observes. Setting the control decides whether it counts as a container and clears that
 * memory. Each collection stores the container's answer and merges it into the bridge's refresh
 * list, and the stored sets later decide whether read progress concerns this container. Controls
 * that are not containers take no part in collecting or progress.
 */
#include "Lib/jobs/CGUIObj.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IGuiCont2.h"
#include "platform/hart/IDDDTMGUI.h"

#include <functional>
#include <thread>

namespace lib {

namespace {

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

// Everything remembered belongs to the previous control, so it is dropped first. Until
// CollectObservedData runs again, the new container adds no observed objects to a refresh.
void CGUIObj::SetGuiControl(std::shared_ptr<platform::hart::IDDDTMGUI> control) {
    m_GuiControl = std::move(control);
    m_ActiveTLOs.clear();
    m_CurrentRefreshSet.reset();
    m_CurrentObservedSet.reset();
    m_Container = queryInterface<IGuiCont2>(m_GuiControl);
    m_IsLocal = true;
    if (m_Container) {
        // Set before the guarded comparison, so a container that fails to answer counts as
        // foreign.
        m_IsLocal = false;
        ignoreErrors([&] {
            m_IsLocal = m_Container->hAppInstance() == libraryInstanceHandle() &&
                        m_Container->ThreadId() == currentThreadId();
        });
    }
}

// Compares a variable or method with the state last recorded for its definition: the first
// sighting answers true, the same state again false, a changed state true. Other kinds are not
// recorded and always count as new.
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
    // The end of a transaction is never held back by the interval, and here a control's error
    // reaches the caller; the thinned-out signals below swallow it.
    if (LifeSignalCode == kLifeSignalTransactionFinished || !m_Container) {
        m_GuiControl->LifeSignal(LifeSignalCode, SignalObject);
        return;
    }
    if (IntervalElapsed(m_LastLifeSignal, kContainerLifeSignalIntervalMs))
        ignoreErrors([&] { m_GuiControl->LifeSignal(LifeSignalCode, SignalObject); });
}

void CGUIObj::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    if (!m_Container)
        return;
    platform::hart::DDObjectList shown;
    // After a failure the objects added so far still count, and they replace the earlier set.
    ignoreErrors([&] { m_Container->CollectRefreshData(shown); });
    CopyObjectList(m_CurrentRefreshSet, shown);
    MergeObjectList(DynData, m_CurrentRefreshSet);
    // With A and B shown and B and C observed, an empty list ends up as A, B, C.
    MergeObjectList(DynData, m_CurrentObservedSet);
}

void CGUIObj::CollectObservedData() {
    if (!m_Container)
        return;
    platform::hart::DDObjectList observed;
    ignoreErrors([&] { m_Container->CollectObservedData(observed); });
    CopyObjectList(m_CurrentObservedSet, observed);
}

void CGUIObj::AsyncReadVariableProgress(const platform::hart::DDObjectRef& Def) noexcept {
    if (!m_Container)
        return;
    ignoreErrors([&] {
        // Goes straight to the control, past the interval check in LifeSignal.
        if (m_CurrentRefreshSet && m_CurrentRefreshSet->Contains(Def))
            m_GuiControl->LifeSignal(kLifeSignalWaitingForCommand, Variant());
        if (m_CurrentObservedSet && m_CurrentObservedSet->Contains(Def))
            m_GuiControl->LifeSignal(kLifeSignalWaitingForCommand, Variant());
    });
}

void CGUIObj::CopyObjectList(std::optional<platform::hart::DDObjectList>& target,
                             const platform::hart::DDObjectList& list) const {
    platform::hart::DDObjectList copy;
    for (const auto& ref : list) {
        // A reference from another module or thread is taken by name and kind only; one that
        // names no object would never be read.
        if (!m_IsLocal && ref.IsUnset())
            continue;
        copy.Add(ref);
    }
    // Replaced only once the copy is complete; an empty list still leaves a set, though an empty
    // one.
    target = std::move(copy);
}

void CGUIObj::MergeObjectList(platform::hart::DDObjectList& target,
                              const std::optional<platform::hart::DDObjectList>& source) {
    if (!source)
        return;
    for (const auto& ref : *source)
        if (!target.Contains(ref))
            target.Add(ref);
}

} // namespace lib
