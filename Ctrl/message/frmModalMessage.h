#pragma once

#include "Ctrl/container/ModalMessageWindow.h"
#include "platform/async/Asynchronizer.h"
#include "platform/ui/Controls.h"

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ctrl {

class clsMsgBox;

/// The modal window of one DD user message: the message box fills it; a delay counts down on the
/// OK button ("0.0%" up to "100.0%") and then closes the window as if OK had been pressed. The box
/// is built anew each time the window becomes active. Made through ModalMessageWindow::create()
/// by the container and the message object, which own it.
class frmModalMessage final : public QDialog, public ModalMessageWindow {
public:
    frmModalMessage();
    ~frmModalMessage() override;

    // ModalMessageWindow
    void CreateMsgBox(std::int32_t Icon, const std::string& Title, const std::string& Prompt,
                      const std::string& HelpString, std::int32_t DelayTime,
                      const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    std::int32_t MsgBoxResult() const override { return m_MsgBoxResult; }
    bool Unloaded() const override { return m_Unloaded; }
    void SetTopmost(bool topmost) override { m_Topmost = topmost; }
    bool Topmost() const { return m_Topmost; }
    std::int32_t hWnd() override;
    void Unload() override;

    /// The message box while it is shown; nullptr otherwise.
    clsMsgBox* messageBox() const { return m_MsgBox.get(); }
    /// The message windows of this thread that wait in CreateMsgBox, in the order they were
    /// opened: the innermost last.
    static std::vector<frmModalMessage*> openWindows();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Activate();
    /// Sizes the window to the message box it shows: as wide as the text on one line needs,
    /// within the design width and the widest a message takes, and as high as the wrapped text,
    /// the input and the buttons need.
    void fitToMessage();
    void Timer1_Timer();
    void MsgBox_ButtonClick(std::int32_t ButtonCode);
    void CloseMessage();
    void removeBox();
    std::chrono::milliseconds now() const;

    platform::ui::Controls m_controls{*this, platform::ui::ScaleMode::Pixels};
    platform::async::Asynchronizer Timer1;
    std::optional<std::chrono::milliseconds> m_startTime;
    std::int32_t m_delay = 0;
    std::int32_t m_icon = 0;
    std::string m_title;
    std::string m_prompt;
    std::string m_help;
    std::shared_ptr<platform::hart::DDVariable> m_inputVar;
    // After the controls, so that it goes first.
    std::shared_ptr<clsMsgBox> m_MsgBox;
    std::int32_t m_MsgBoxResult = kCancelled;
    bool m_Unloaded = false;
    bool m_Topmost = false;
    // The box was built when the window was shown: the activation that follows builds nothing.
    bool m_builtOnShow = false;
};

} // namespace ctrl
