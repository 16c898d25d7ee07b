#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QFrame;

namespace ctrl {

class Scale;
class ctrlSliderButton;
class ctrlSliderEvents;

/// A value set by the user along a scale: a horizontal line, a value scale below it and a button
/// that shows the value as text, which the user can type into or drag along the line. A typed or
/// dragged value is committed by the button after its countdown and reaches the owner as
/// ValueChanged() when it lies in the shown range; values the owner sets are never bounded and
/// raise nothing. Created disabled with the value 0. Measures in pixels; its height follows its
/// scale. The bar graph places one under its bar.
class ctrlSlider final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlSlider";
    static constexpr int kButtonWidth = 61;
    static constexpr int kButtonHeight = 51;
    /// The height the slider keeps whatever it is given: the button row and the scale below.
    static constexpr int kHeight = kButtonHeight + 26;

    ctrlSlider();
    ~ctrlSlider() override;

    /// The scale range and resolution (RangeMax first, then RangeMin and RangeRes); the button
    /// moves to the value's place.
    void SetRange(double a, double b, double c);
    /// The shown range (ActualRangeMax first, then ActualRangeMin); the button moves to the
    /// value's place.
    void SetActualRange(double low, double high);
    /// The value; setting it moves the button to the value's place.
    double Value() const { return m_value; }
    void LetValue(double value);
    /// Whether the user may type and drag; reading it cancels a commit that is waiting.
    bool SliderEnabled();
    void SetSliderEnabled(bool value);
    /// The display pattern of the value text ("0.0#" at creation).
    std::string DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const std::string& value) { m_displayFormat = value; }
    /// The pixels between the control's edge and the ends of the scale's axis.
    std::int16_t GetMargin() const { return kMargin; }
    /// Stores `value` and shows it in the display format, without moving the button.
    void SetValue(double value);

    /// Sends the slider's event to `sink`, held weakly; replaces an earlier sink.
    void setSink(std::weak_ptr<ctrlSliderEvents> sink);

protected:
    void onResize() override;

private:
    class ButtonEvents;
    static constexpr std::int16_t kMargin = 30;

    void PositionButton();
    std::string formatted(double value) const;
    void buttonMouseDown(std::int16_t button, float x);
    void buttonMouseMove(std::int16_t button, float x);
    void buttonMouseUp(std::int16_t button);
    bool acceptable(const std::string& text) const;
    void commit(const std::string& text);

    platform::ui::Controls m_controls;
    QFrame* m_sliderLine;
    Scale* m_scale;
    platform::ui::Extender* m_buttonHost;
    std::shared_ptr<ctrlSliderButton> m_button;
    std::shared_ptr<ButtonEvents> m_buttonEvents;
    std::weak_ptr<ctrlSliderEvents> m_sink;

    double m_value = 0;
    bool m_dragging = false;
    float m_grabX = 0;
    std::string m_displayFormat;
    bool m_resizing = false;
};

} // namespace ctrl
