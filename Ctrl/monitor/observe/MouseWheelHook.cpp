#include "Ctrl/monitor/observe/MouseWheelHook.h"

#include "Ctrl/PlatformNames.h"
#include "platform/ui/EventFilter.h"
#include "platform/ui/WindowHandles.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace ctrl::MouseWheelHook {

namespace {

struct HookedView {
    MouseWheelView* view;
    std::vector<QPointer<platform::ui::EventFilter>> filters;
};

/// Keyed by the window handle as decimal text followed by "HWND".
std::map<std::string, HookedView>& HookedViews() {
    thread_local std::map<std::string, HookedView> views;
    return views;
}

std::string keyOf(std::int32_t handle) {
    return std::to_string(handle) + "HWND";
}

/// The wheel distance in the upper half of a 32-bit word, as the views expect it.
std::int32_t wheelParam(int delta) {
    const int clamped = std::clamp(delta, -32768, 32767);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(clamped) << 16);
}

} // namespace

void HookMouseWheel(std::int32_t handle, MouseWheelView& view) {
    std::intptr_t previous = 0;
    if (!ignoreErrors([&] { previous = view.PrevWndProc(); }) || previous != 0)
        return;
    auto& views = HookedViews();
    const std::string key = keyOf(handle);
    QWidget* window = platform::ui::WindowHandles::find(handle);
    if (views.count(key) || !window)
        return;
    HookedView entry{&view, {}};
    const auto onWheel = [handle](QObject&, QEvent& event) {
        if (event.type() != QEvent::Wheel)
            return false;
        const auto& wheel = static_cast<QWheelEvent&>(event);
        MouseWheelWndProc(handle, kWheelMessage, wheelParam(wheel.angleDelta().y()), 0);
        return true;
    };
    // A scroll bar would scroll by itself (several units a step); it follows the view's rule.
    std::vector<QObject*> watched{window};
    for (QScrollBar* bar : window->findChildren<QScrollBar*>())
        watched.push_back(bar);
    for (QObject* object : watched)
        entry.filters.emplace_back(platform::ui::EventFilter::install(*object, onWheel));
    view.SetPrevWndProc(reinterpret_cast<std::intptr_t>(entry.filters.front().data()));
    views.emplace(key, std::move(entry));
}

void UnhookMouseWheel(std::int32_t handle) {
    auto& views = HookedViews();
    const auto found = views.find(keyOf(handle));
    if (found == views.end())
        return;
    const HookedView entry = found->second;
    views.erase(found);
    for (const auto& filter : entry.filters)
        delete filter.data();
    ignoreErrors([&] { entry.view->SetPrevWndProc(0); });
}

std::int32_t MouseWheelWndProc(std::int32_t handle, std::int32_t message, std::int32_t wParam,
                               std::int32_t lParam) {
    auto& views = HookedViews();
    const auto found = views.find(keyOf(handle));
    if (found == views.end() || message != kWheelMessage)
        return 0;
    std::int32_t answer = 0;
    if (!ignoreErrors([&] { answer = found->second.view->OnMouseWheel(message, wParam, lParam); }))
        return 0;
    return answer;
}

std::int32_t ScrollOneUnit(QScrollBar& scroll, const QWidget& view, std::int32_t wParam) {
    if (!scroll.isVisibleTo(&view))
        return 0;
    if (wParam > 0 && scroll.value() > scroll.minimum())
        scroll.setValue(scroll.value() - 1);
    else if (wParam < 0 && scroll.value() < scroll.maximum())
        scroll.setValue(scroll.value() + 1);
    return 0;
}

bool isHooked(std::int32_t handle) {
    return HookedViews().count(keyOf(handle)) != 0;
}

} // namespace ctrl::MouseWheelHook
