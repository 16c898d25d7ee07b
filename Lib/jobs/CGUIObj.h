#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform::hart {
class IDDDTMGUI;
}

namespace lib {

class IGuiCont2;

/// The GUI bridge's wrapper of one registered control: it knows whether the control is a
/// user-interface container, filters the objects a container is shown down to those that
/// changed, throttles the life signals a container receives, and keeps what a container last
/// reported of the objects its views show, for the bridge's refresh of those values. Owned by the
/// bridge's list of registered controls; holds the control strongly until it is unregistered.
class CGUIObj {
public:
    /// A container hears life signals other than "transaction finished" at most this often.
    static constexpr std::int32_t kContainerLifeSignalIntervalMs = 100;

    /// "Accessor for the object that is wrapped by this class."
    const std::shared_ptr<platform::hart::IDDDTMGUI>& GuiControl() const noexcept {
        return m_GuiControl;
    }
    /// Wraps `control` (nullptr allowed): forgets every object the previous control was shown
    /// and works out whether the new one is a container and whether it runs in this library on
    /// this thread. Never throws.
    void SetGuiControl(std::shared_ptr<platform::hart::IDDDTMGUI> control);

    /// True for a user-interface container (a control that implements IGuiCont2).
    bool IsContainer() const noexcept { return m_Container != nullptr; }
    /// True for a control that is no container, or a container of this library on this thread.
    bool IsLocal() const noexcept { return m_IsLocal; }

    /// The change filter of a container: true when the variable or method differs from the copy
    /// this control was last passed (or was never passed), and then that copy is replaced; false
    /// for an unchanged one. Objects of other kinds always pass and are not recorded.
    bool IsNewObject(const platform::hart::WorkerDBEntry& DDObject);

    /// Nothing to undo: the control is simply dropped with the wrapper.
    void DisConnect() noexcept {}

    /// Passes a life signal to the control: code 3 always; other codes at once to a control that
    /// is no container, and to a container only when kContainerLifeSignalIntervalMs have passed
    /// since the last one it was passed (its failures then ignored). Errors of a direct pass
    /// reach the caller.
    void LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject);

    /// Only for a container: asks it which objects its views show (its own failure is ignored:
    /// what it added so far counts), keeps that as its current refresh set, and merges that and
    /// its observed set into `DynData`. Does nothing for any other control.
    void CollectRefreshData(platform::hart::DDObjectList& DynData);
    /// Only for a container: asks it which objects its views observe (its own failure is
    /// ignored) and keeps that as its observed set, merged into the refresh data at the next
    /// collection.
    void CollectObservedData();
    /// Only for a container, errors ignored: tells it that a read of `Def` is in progress, with
    /// life signal 2, once for each of its two sets that holds `Def`.
    void AsyncReadVariableProgress(const platform::hart::DDObjectRef& Def) noexcept;

    /// What the container last reported as refresh data and as observed; nullopt until then.
    const std::optional<platform::hart::DDObjectList>& CurrentRefreshSet() const noexcept {
        return m_CurrentRefreshSet;
    }
    const std::optional<platform::hart::DDObjectList>& CurrentObservedSet() const noexcept {
        return m_CurrentObservedSet;
    }

private:
    /// `target` becomes a copy of `list`; for a control of another module or thread without the
    /// references that name no object.
    void CopyObjectList(std::optional<platform::hart::DDObjectList>& target,
                        const platform::hart::DDObjectList& list) const;
    /// Adds every reference of `source` that `target` does not hold yet, in order; nothing when
    /// `source` is nullopt.
    static void MergeObjectList(platform::hart::DDObjectList& target,
                                const std::optional<platform::hart::DDObjectList>& source);

    std::unordered_map<platform::hart::DDObjectRef, platform::hart::WorkerDBEntry,
                       platform::hart::DDObjectRefHash>
        m_ActiveTLOs;
    std::optional<platform::hart::DDObjectList> m_CurrentRefreshSet;
    std::optional<platform::hart::DDObjectList> m_CurrentObservedSet;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_GuiControl;
    /// The control as a container; nullptr for any other control.
    std::shared_ptr<IGuiCont2> m_Container;
    bool m_IsLocal = true;
    std::int32_t m_LastLifeSignal = 0;
};

} // namespace lib
