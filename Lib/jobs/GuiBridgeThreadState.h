#pragma once

#include <memory>
#include <vector>

namespace platform::hart {
class IDDDTMGUI;
}

namespace lib {

/// What every GUI bridge of one thread shares: the list of attached bridges (in the order of
/// their attach) and the flag that keeps one bridge's spreading of a UI lock or of the end of
/// editing from spreading back. Reached through current(); test fixtures call reset().
class GuiBridgeThreadState {
public:
    /// One attached bridge. The list holds bridges weakly, so that a bridge that is released
    /// without detaching leaves nothing behind that another bridge could call.
    struct LiveBridge {
        const void* identity; ///< the bridge's address; stays comparable after it is gone
        std::weak_ptr<platform::hart::IDDDTMGUI> bridge;
    };

    /// The calling thread's state; made on first use and kept for the thread's life.
    static GuiBridgeThreadState& current();
    /// Forgets the calling thread's bridges and clears the flag. For test fixtures.
    static void reset() noexcept;

    /// Appends a bridge to the live list.
    void addBridge(const void* identity, std::weak_ptr<platform::hart::IDDDTMGUI> bridge);
    /// Removes the first entry of that bridge; nothing when it is not listed.
    void removeBridge(const void* identity) noexcept;
    /// The live bridges other than `self`, in attach order, as strong references: a snapshot,
    /// so that a bridge attaching or detaching while the caller walks it does no harm.
    std::vector<std::shared_ptr<platform::hart::IDDDTMGUI>> othersThan(const void* self) const;
    /// Number of listed bridges (gone ones included until they are removed).
    std::size_t size() const noexcept { return m_LiveGUIBridges.size(); }

    bool LockPropagationActive() const noexcept { return m_LockPropagationActive; }

    /// Sets the flag for the lifetime of the guard and puts back what it was before, so that a
    /// nested release inside a propagation does not clear the outer propagation's flag early,
    /// and an error thrown while spreading does not leave the flag set for ever.
    class PropagationGuard {
    public:
        explicit PropagationGuard(GuiBridgeThreadState& state) noexcept
            : m_state(state), m_previous(state.m_LockPropagationActive) {
            state.m_LockPropagationActive = true;
        }
        ~PropagationGuard() { m_state.m_LockPropagationActive = m_previous; }
        PropagationGuard(const PropagationGuard&) = delete;
        PropagationGuard& operator=(const PropagationGuard&) = delete;

    private:
        GuiBridgeThreadState& m_state;
        bool m_previous;
    };

private:
    std::vector<LiveBridge> m_LiveGUIBridges;
    bool m_LockPropagationActive = false;
};

} // namespace lib
