#include "Ctrl/container/clsIESubclass.h"

#include "Ctrl/PlatformNames.h"
#include "Ctrl/container/MSubclass.h"
#include "platform/ui/WindowHandles.h"

namespace ctrl {

namespace {

using platform::ui::WindowHandles;

constexpr std::int32_t kRightButtonMessages[] = {MSubclass::WM_RBUTTONDOWN, MSubclass::WM_RBUTTONUP,
                                                 MSubclass::WM_RBUTTONDBLCLK};

} // namespace

bool clsIESubclass::AttachBrowser(std::int32_t parent, bool commands) {
    bool ok = true;
    const auto step = [&](auto&& action) { ok = ignoreErrors(action) && ok; };
    if (m_attached)
        ok = DetachBrowser() && ok;
    m_commands = commands;

    m_serverWindows.clear();
    m_viewWindows.clear();
    step([&] {
        const std::int32_t embedding = WindowHandles::FindWindowEx(parent, 0, kEmbeddingClass);
        const std::int32_t view = WindowHandles::FindWindowEx(embedding, 0, kViewClass);
        m_viewWindows.push_back(view);
        m_serverWindows.push_back(WindowHandles::FindWindowEx(view, 0, kServerClass));
        // The frames of the page; frames of frames are not looked into.
        const std::int32_t server = m_serverWindows.front();
        for (std::int32_t frame = WindowHandles::FindWindowEx(server, 0, kEmbeddingClass);
             frame != 0; frame = WindowHandles::FindWindowEx(server, frame, kEmbeddingClass)) {
            const std::int32_t frameView = WindowHandles::FindWindowEx(frame, 0, kViewClass);
            m_viewWindows.push_back(frameView);
            m_serverWindows.push_back(WindowHandles::FindWindowEx(frameView, 0, kServerClass));
        }
    });

    for (std::size_t i = 0; i < m_serverWindows.size(); ++i) {
        for (const std::int32_t message : kRightButtonMessages)
            step([&] { MSubclass::AttachMessage(*this, m_serverWindows[i], message); });
        if (m_commands)
            step([&] { MSubclass::AttachMessage(*this, m_viewWindows[i], MSubclass::WM_COMMAND); });
    }
    m_attached = true;
    return ok;
}

bool clsIESubclass::DetachBrowser() {
    if (!m_attached)
        return false;
    bool ok = true;
    const auto step = [&](auto&& action) { ok = ignoreErrors(action) && ok; };
    for (std::size_t i = 0; i < m_serverWindows.size(); ++i) {
        if (m_serverWindows[i] != 0)
            for (const std::int32_t message : kRightButtonMessages)
                step([&] { MSubclass::DetachMessage(*this, m_serverWindows[i], message); });
        if (m_viewWindows[i] != 0 && m_commands)
            step([&] { MSubclass::DetachMessage(*this, m_viewWindows[i], MSubclass::WM_COMMAND); });
    }
    m_attached = false;
    return ok;
}

std::int32_t clsIESubclass::WindowProc(std::int32_t /*hwnd*/, std::int32_t /*iMsg*/,
                                       std::int32_t /*wParam*/, std::int32_t /*lParam*/) {
    return 0;
}

} // namespace ctrl
