#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace platform::hart {
class IDDDTMGUI;
}

namespace lib {

/// The GUI bridge's wrapper of one registered control: it knows whether the control is a
/// user-interface container, filters the objects a container is shown down to those that
/// changed, and throttles the life signals a container receives. Owned by the bridge's list of
/// registered controls; holds the control strongly until it is unregistered.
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
    bool IsContainer() const noexcept { return m_IsContainer; }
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

private:
    std::unordered_map<platform::hart::DDObjectRef, platform::hart::WorkerDBEntry,
                       platform::hart::DDObjectRefHash>
        m_ActiveTLOs;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_GuiControl;
    bool m_IsContainer = false;
    bool m_IsLocal = true;
    std::int32_t m_LastLifeSignal = 0;
};

} // namespace lib
