#pragma once

#include "Ctrl/PlatformNames.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace platform::hart {
class DDVariable;
}

namespace platform::ui {
class Controls;
class Extender;
} // namespace platform::ui

namespace ctrl {

class DisplayButton;
class DisplayContainer;
class DisplayItemPart;
class TSYDisplay;

/// Builds one DD user message as a single display inside a host window: the prompt with its
/// icon (and help text as tooltip), an optional parameter item in which the user enters the
/// message's input variable, and the buttons OK and Cancel. Reports the button the user chose
/// through ButtonClick; OK answers only with a value the box shows: an entry that is not a valid
/// value of the variable, or an input that offers none, keeps OK from answering. Made by the modal
/// message window, one per window; also created by its ProgID.
class clsMsgBox final : public virtual IUnknown, public std::enable_shared_from_this<clsMsgBox> {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.clsMsgBox";
    /// The display control the box is, by class and by name in the host's collection.
    static constexpr std::string_view kDisplayClass = "TSYControls.TSYDisplay";
    static constexpr std::string_view kDisplayName = "YYYUserMessageYYY";
    /// The key of the prompt's item.
    static constexpr std::string_view kMessageKey = "tsyMsg";
    /// Button codes, kept in the buttons' tags.
    static constexpr std::int32_t kOk = 1;
    static constexpr std::int32_t kCancel = 2;

    clsMsgBox();
    ~clsMsgBox() override;

    /// The OK button of the box shown; nullptr while none is.
    DisplayButton* OkButton() const { return m_OkButton.data(); }

    /// Disables the host's controls that are visible tab stops (but the box) and remembers them.
    void DisableControls(platform::ui::Controls& ControlsCollection);
    /// Enables the controls DisableControls disabled; nullptr only forgets them.
    void EnableControls(platform::ui::Controls* ControlsCollection);

    /// Builds the box in `ControlsCollection`'s host and shows it, replacing a box shown before
    /// (also one an earlier builder left in the host). `Title` is a multi-language text shown in
    /// the library's default language; `Prompt` and `HelpString` are shown as they are. An empty
    /// `HelpString` takes the input variable's help, and the caller's argument receives it.
    /// With `DelayTime` above 0 the OK button starts disabled (the window counts down). `Inplace`
    /// fills the host's client area, else the box is centred at three quarters of its width.
    /// A failure to add or set up the display reaches the caller.
    void CreateMsgBox(platform::ui::Controls& ControlsCollection, std::int32_t Icon,
                      const std::string& Title, const std::string& Prompt, std::string& HelpString,
                      std::int32_t DelayTime,
                      const std::shared_ptr<platform::hart::DDVariable>& InputVar, bool Inplace);
    /// Takes the box out of the host (nullptr: only lets go of it) and enables what
    /// DisableControls disabled. Never fails. The box is destroyed once control returns to the
    /// event loop, so that a button may close the box it sits in.
    void RemoveMsgBox(platform::ui::Controls* ControlsCollection);

    /// Fills the host's client area with the box.
    void SizeToParent();
    /// Centres the box at three quarters of the host's width, as high as its items need.
    void SetPosition();

    /// Whether a box is shown.
    bool IsActive() const;
    /// The window handle of the box; 0 without one.
    std::int32_t Handle() const;
    /// The box's page; nullptr without a box.
    DisplayContainer* page() const;

    /// Raised once per button the box takes: kOk or kCancel.
    std::function<void(std::int32_t ButtonCode)> ButtonClick;

private:
    class DisplaySink;

    // The display's events.
    void displayActionClick(std::int32_t item);
    void displayButtonClick(std::int32_t button);
    void displayKeyDown(std::int16_t& KeyCode);
    void displayParameterChange(std::int32_t item);
    void displayParameterStatusChange(std::int32_t item);
    /// The parameter item at `item`; nullptr when there is none.
    DisplayItemPart* inputItem(std::int32_t item) const;
    void updateOkButton(const DisplayItemPart& input);

    void HandleButton(std::int32_t index);
    void ShowHelpTip(std::int32_t item);
    void EnableOkButton(bool enable);
    void place(bool fill);
    platform::ui::Extender* display() const;
    std::int32_t buttonTag(std::int32_t index) const;
    /// Runs a handler of the display's events; a failure is shown to the user.
    void handle(const std::function<void()>& handler);

    std::shared_ptr<DisplaySink> m_sink;
    platform::ui::Controls* m_host = nullptr;
    std::shared_ptr<TSYDisplay> m_cltMsgBoxDisp;
    QPointer<QWidget> m_window;
    QPointer<DisplayButton> m_OkButton;
    std::optional<std::vector<std::string>> m_disabled;
    std::shared_ptr<platform::hart::DDVariable> m_inputVar;
    std::int32_t m_buttonCode = 0;
    bool m_hasHelp = false;
};

} // namespace ctrl
