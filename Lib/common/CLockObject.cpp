/*
 * Pairs SetUILock with ReleaseUILock on one bridge at a time, handing back the id it answered.
 */
#include "Lib/common/CLockObject.h"

#include "Lib/common/PlatformNames.h"
#include "platform/hart/IDDDTMGUI.h"

namespace lib {

CLockObject::~CLockObject() {
    release();
}

void CLockObject::SetLock(const std::shared_ptr<platform::hart::IDDDTMGUI>& newGUI) noexcept {
    // Must precede the assignment: release() needs the old bridge and its id.
    release();
    m_gui = newGUI;
    if (newGUI)
        ignoreErrors([&] { m_lockId = newGUI->SetUILock(); });
}

void CLockObject::release() noexcept {
    if (const auto gui = m_gui.lock())
        ignoreErrors([&] { gui->ReleaseUILock(m_lockId); });
    m_gui.reset();
    m_lockId = 0;
}

} // namespace lib
