#pragma once

#include <cstdint>
#include <memory>

namespace platform::hart {
class IDDDTMGUI;
}

namespace lib {

/// A scoped UI lock: SetLock takes a UI lock on a GUI bridge, and the end of the object releases
/// it, however the scope that holds it is left. Never raises.
///
/// The bridge is referred to weakly: a lock must not keep a bridge alive (bridges lock each other
/// through lock objects), and a bridge that has gone has no lock left to release.
class CLockObject {
public:
    CLockObject() noexcept = default;
    /// Releases the lock, if one was taken, ignoring what the bridge raises.
    ~CLockObject();
    CLockObject(const CLockObject&) = delete;
    CLockObject& operator=(const CLockObject&) = delete;

    /// Keeps `newGUI` and takes a UI lock on it; a failing SetUILock is ignored. A lock this
    /// object held already is released first, so that a second SetLock cannot leave the first
    /// lock behind for ever.
    void SetLock(const std::shared_ptr<platform::hart::IDDDTMGUI>& newGUI) noexcept;

    /// The bridge that holds the lock; nullptr before SetLock or when it has gone.
    std::shared_ptr<platform::hart::IDDDTMGUI> GUI() const noexcept { return m_gui.lock(); }
    /// The id the bridge's SetUILock answered; 0 until then.
    std::int32_t LockId() const noexcept { return m_lockId; }

private:
    void release() noexcept;

    std::weak_ptr<platform::hart::IDDDTMGUI> m_gui;
    std::int32_t m_lockId = 0;
};

} // namespace lib
