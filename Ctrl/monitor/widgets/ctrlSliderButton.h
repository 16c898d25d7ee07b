#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/async/Asynchronizer.h"
#include "platform/ui/Control.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QMouseEvent;

namespace ctrl {

class ctrlSliderButtonEvents;

/// The slider's draggable button: a small text box showing the slider's value that the user can
/// also type into. A change that the owner accepts (ValidateValue) is committed only once the
/// text has stayed as it is for three seconds of the clock, while a countdown shows the seconds
/// left; mouse events on the button's face go to the owner, which moves the button. Created
/// disabled. The text box shows the state: black on yellow committed, blue on white waiting,
/// red on white refused, the button-face colour behind a disabled one. 61 x 51 pixels.
class ctrlSliderButton final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlSliderButton";

    ctrlSliderButton();
    ~ctrlSliderButton() override;

    /// Whether the user may type and drag. Reading it cancels a commit that is waiting, without
    /// committing.
    bool Enabled();
    void SetEnabled(bool value);
    /// The text box's text; setting a different text counts as an edit.
    std::string ValueText() const;
    void SetValueText(const std::string& value);
    /// Shows `text` as the committed text, black on yellow; a waiting commit is dropped.
    void SetValue(const std::string& text);

    /// Sends the button's events to `sink`, held weakly; replaces an earlier sink.
    void setSink(std::weak_ptr<ctrlSliderButtonEvents> sink);

protected:
    bool onEvent(QEvent& event) override;
    void onPaint(QPainter& painter) override;

private:
    void textChanged();
    void timerTick();
    void UpdateColors();
    /// Text and back colour of the text box; a colour not given keeps the text colour, or shows
    /// the button face behind the text.
    void colorText(std::optional<std::int32_t> foreground, std::optional<std::int32_t> background);
    /// Passes a mouse event at `position` (the button's pixels) to the owner.
    bool raiseMouse(const QMouseEvent& event, const QPointF& position);

    QLineEdit* m_txtValue;
    QLabel* m_lblTimer;
    platform::async::Asynchronizer m_timer;
    std::weak_ptr<ctrlSliderButtonEvents> m_sink;

    std::string m_committed;
    std::int64_t m_changeSecond = 0;
    bool m_pending = false;
    bool m_invalid = false;
};

} // namespace ctrl
