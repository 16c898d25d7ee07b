/*
 * Keeps the bridges of one thread under their address and hands out strong snapshots of the
 * others. The state is thread_local, so it needs no lock, but a bridge must be removed on the
 * thread that added it.
 */
#include "Lib/jobs/GuiBridgeThreadState.h"

#include "platform/hart/IDDDTMGUI.h"

#include <algorithm>

namespace lib {

namespace {
thread_local GuiBridgeThreadState t_state;
}

GuiBridgeThreadState& GuiBridgeThreadState::current() {
    return t_state;
}

void GuiBridgeThreadState::reset() noexcept {
    t_state.m_LiveGUIBridges.clear();
    t_state.m_LockPropagationActive = false;
}

void GuiBridgeThreadState::addBridge(const void* identity,
                                     std::weak_ptr<platform::hart::IDDDTMGUI> bridge) {
    m_LiveGUIBridges.push_back({identity, std::move(bridge)});
}

void GuiBridgeThreadState::removeBridge(const void* identity) noexcept {
    // Erases just one match, so a bridge added twice needs two removals.
    const auto found =
        std::find_if(m_LiveGUIBridges.begin(), m_LiveGUIBridges.end(),
                     [identity](const LiveBridge& live) { return live.identity == identity; });
    if (found != m_LiveGUIBridges.end())
        m_LiveGUIBridges.erase(found);
}

std::vector<std::shared_ptr<platform::hart::IDDDTMGUI>>
GuiBridgeThreadState::othersThan(const void* self) const {
    std::vector<std::shared_ptr<platform::hart::IDDDTMGUI>> others;
    others.reserve(m_LiveGUIBridges.size());
    for (const auto& live : m_LiveGUIBridges) {
        if (live.identity == self)
            continue;
        // A destroyed bridge gives null and is skipped: of three entries, one self and one gone,
        // one is returned.
        if (auto bridge = live.bridge.lock())
            others.push_back(std::move(bridge));
    }
    return others;
}

} // namespace lib
