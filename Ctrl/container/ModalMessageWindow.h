#pragma once

#include "Lib/common/interfaces/HartEnums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::hart {
class DDVariable;
}

namespace ctrl {

/// One modal window that shows one DD user message, as its creators (the container and the
/// message object) use it. The window itself is built higher up, with the message box on the
/// display; the maker installed there creates it. The creator owns the window and releases it
/// after CreateMsgBox has returned.
class ModalMessageWindow {
public:
    /// Answers the window leaves in MsgBoxResult.
    static constexpr std::int32_t kAcknowledged = lib::kMessageAnswerOk;
    static constexpr std::int32_t kCancelled = lib::kMessageAnswerCancelled;
    static constexpr std::int32_t kOpen = -6;

    virtual ~ModalMessageWindow() = default;

    /// Shows the message modally and returns once the window has been unloaded; the thread's
    /// dispatcher keeps running meanwhile. `Icon` is the message's icon code (16 critical, 32
    /// question, 48 exclamation, 64 information, 80 input); `DelayTime` in seconds counts the
    /// window down and closes it (0 and 1 count 2 seconds), a negative delay never closes it;
    /// `InputVar` (may be nullptr) is the variable the user enters, written when the entry is
    /// valid. Raises ComError E_UNEXPECTED when no dispatcher runs on the thread.
    virtual void CreateMsgBox(std::int32_t Icon, const std::string& Title,
                              const std::string& Prompt, const std::string& HelpString,
                              std::int32_t DelayTime,
                              const std::shared_ptr<platform::hart::DDVariable>& InputVar) = 0;
    /// kAcknowledged (OK, or the countdown ended), kCancelled (another button, a failed build),
    /// kOpen while shown and when the window was closed otherwise (its close button, Unload).
    virtual std::int32_t MsgBoxResult() const = 0;
    /// What a creator answers for the closed window: kAcknowledged, or kCancelled for every other
    /// end, the title bar's close and an unload included, so that a DD method reading the answer
    /// stops as the user meant.
    std::int32_t answer() const {
        return MsgBoxResult() == kAcknowledged ? kAcknowledged : kCancelled;
    }
    /// Whether the window has been unloaded.
    virtual bool Unloaded() const = 0;
    /// When set, the window is kept above all others each time it becomes active.
    virtual void SetTopmost(bool topmost) = 0;
    /// The window's handle (WindowHandles); never 0.
    virtual std::int32_t hWnd() = 0;
    /// Closes the window without an answer: a waiting CreateMsgBox returns.
    virtual void Unload() = 0;

    using Maker = std::function<std::unique_ptr<ModalMessageWindow>()>;
    /// Makes `maker` the one that create() uses.
    static void installMaker(Maker maker);
    /// A new window; ComError E_UNEXPECTED when no maker is installed.
    static std::unique_ptr<ModalMessageWindow> create();
};

} // namespace ctrl
