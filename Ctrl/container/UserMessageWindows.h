#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace ctrl {

/// The user messages a container shows, each in a plain modal window of its own: an icon, the
/// prompt and an OK button. Messages may nest (a message shown while another waits); each keeps
/// its own window and its own answer. Owned by the container.
class UserMessageWindows {
public:
    /// Answers of show().
    static constexpr std::int32_t kAcknowledged = 0;
    static constexpr std::int32_t kCancelled = -2;

    UserMessageWindows();
    ~UserMessageWindows();
    UserMessageWindows(const UserMessageWindows&) = delete;
    UserMessageWindows& operator=(const UserMessageWindows&) = delete;

    /// Shows a message over `parent` and waits for its window to close, running the thread's
    /// event loop meanwhile. `Icon` is 16 critical, 32 question, 48 exclamation, 64 information
    /// (80 as 32); `Title` and `Prompt` are multi-language texts shown in the library's default
    /// language, `HelpString` becomes the prompt's tooltip. With `DelayTime` at 0 or above the
    /// window closes by itself after that many seconds, but never before 2. Answers
    /// kAcknowledged for OK or a delay that ran out, kCancelled when the window was closed
    /// otherwise (Escape, its close button) or by hideTop(). Raises ComError E_UNEXPECTED when no
    /// dispatcher runs on the thread.
    std::int32_t show(QWidget* parent, std::int32_t Icon, const std::string& Title,
                      const std::string& Prompt, const std::string& HelpString,
                      std::int32_t DelayTime);
    /// As show(), and `DisplayId` receives the window's id (a positive number unique among this
    /// object's windows) before the window waits, so that hide() can close it meanwhile.
    /// `Topmost` keeps the window above every other one.
    std::int32_t show(QWidget* parent, std::int32_t Icon, const std::string& Title,
                      const std::string& Prompt, const std::string& HelpString,
                      std::int32_t DelayTime, std::int32_t& DisplayId, bool Topmost);

    /// Closes the open message with id `DisplayId`; its show() answers kCancelled. False when no
    /// open message has that id.
    bool hide(std::int32_t DisplayId);
    /// Closes every open message.
    void hideAll();

    /// Closes the innermost open message; its show() answers kCancelled. False when none is open.
    bool hideTop();

    /// Whether a message window is open.
    bool anyOpen() const { return !m_open.empty(); }

    /// The window that was active when the last message was shown; nullptr when it is gone.
    QWidget* windowBeforeMessage() const { return m_windowBefore.data(); }

private:
    struct Open {
        QPointer<QDialog> window;
        std::int32_t id = 0;
        bool hidden = false;
    };

    static void close(Open& open);

    std::vector<std::shared_ptr<Open>> m_open; // innermost last
    QPointer<QWidget> m_windowBefore;
    std::int32_t m_lastId = 0;
};

} // namespace ctrl
