#pragma once

#include "Ctrl/container/ISubclass.h"

#include <cstdint>
#include <vector>

namespace ctrl {

/// Keeps the online-state page to itself: hooks the inner windows of the browser below a parent
/// window and swallows their right-button messages (so no context menu opens) and, on request,
/// the commands of their document views. The owner detaches it before it lets it go, because the
/// hooked windows name it without holding it.
class clsIESubclass final : public ISubclass {
public:
    /// The window classes of a browser: the embedding control, its document view and the
    /// surface that shows the page.
    static constexpr const char* kEmbeddingClass = "Shell Embedding";
    static constexpr const char* kViewClass = "Shell DocObject View";
    static constexpr const char* kServerClass = "Internet Explorer_Server";

    /// Hooks the page surfaces below `parent` (the browser's and those of its frames) and, with
    /// `commands`, their document views; an earlier attachment is undone first. Attached
    /// afterwards in any case; false when a step failed (no page surface yet, for one).
    bool AttachBrowser(std::int32_t parent, bool commands);
    /// Undoes AttachBrowser; false when nothing was attached or a step failed.
    bool DetachBrowser();

    /// Swallows every message it is attached to.
    std::int32_t WindowProc(std::int32_t hwnd, std::int32_t iMsg, std::int32_t wParam,
                            std::int32_t lParam) override;

private:
    std::vector<std::int32_t> m_serverWindows;
    std::vector<std::int32_t> m_viewWindows;
    bool m_attached = false;
    bool m_commands = false;
};

} // namespace ctrl
