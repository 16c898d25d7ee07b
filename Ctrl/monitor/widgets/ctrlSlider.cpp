#include "Ctrl/monitor/widgets/ctrlSlider.h"

#include "Ctrl/chart/Scale.h"
#include "Ctrl/monitor/widgets/ctrlSliderButton.h"
#include "Ctrl/monitor/widgets/ctrlSliderButtonEvents.h"
#include "Ctrl/monitor/widgets/ctrlSliderEvents.h"
#include "platform/com/ClassRegistry.h"
#include "platform/format/DisplayPattern.h"

#include <QFrame>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlSlider::ProgID),
                                              platform::com::factoryOf<ctrlSlider>());

constexpr int kLineLeft = 28;
constexpr int kLineTop = ctrlSlider::kButtonHeight / 2 - 1;
constexpr int kScaleTop = ctrlSlider::kButtonHeight;
constexpr int kScaleHeight = ctrlSlider::kHeight - kScaleTop;

std::optional<double> numberIn(const std::string& text) {
    return platform::com::parseNumber(text);
}

} // namespace

/// Passes the button's events to the slider, which owns it and outlives the button's use of it.
class ctrlSlider::ButtonEvents final : public ctrlSliderButtonEvents {
public:
    explicit ButtonEvents(ctrlSlider& slider) : m_slider(slider) {}

    void ValueChange(const std::string& text) override { m_slider.commit(text); }
    void MouseDown(std::int16_t Button, std::int16_t, float x, float) override {
        m_slider.buttonMouseDown(Button, x);
    }
    void MouseMove(std::int16_t Button, std::int16_t, float x, float) override {
        m_slider.buttonMouseMove(Button, x);
    }
    void MouseUp(std::int16_t Button, std::int16_t, float, float) override {
        m_slider.buttonMouseUp(Button);
    }
    void ValidateValue(const std::string& text, bool& bCorrect) override {
        bCorrect = m_slider.acceptable(text);
    }

private:
    ctrlSlider& m_slider;
};

ctrlSlider::ctrlSlider()
    : m_controls(*window(), platform::ui::ScaleMode::Pixels),
      m_buttonEvents(std::make_shared<ButtonEvents>(*this)) {
    QWidget* surface = window();
    m_sliderLine = new QFrame(surface);
    m_sliderLine->setObjectName("SliderLine");
    m_sliderLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_scale = new Scale(surface);
    m_scale->setObjectName("DScale");
    m_scale->SetMarginLow(kMargin);
    m_scale->SetMarginHeight(kMargin);

    m_buttonHost = &m_controls.Add(ctrlSliderButton::ProgID, "ctrlSliderButton");
    m_button = std::dynamic_pointer_cast<ctrlSliderButton>(m_buttonHost->Object());
    m_button->setSink(m_buttonEvents);
    m_buttonHost->SetVisible(true);
    m_buttonHost->ZOrder(0);

    m_value = 0;
    SetValue(0); // no display format yet: the button shows "0"
    m_buttonHost->Move(0, 0, kButtonWidth, kButtonHeight);
    m_displayFormat = "0.0#";
    SetSliderEnabled(false);
}

ctrlSlider::~ctrlSlider() = default;

void ctrlSlider::SetRange(double a, double b, double c) {
    m_scale->SetRangeMax(b);
    m_scale->SetRangeMin(a);
    m_scale->SetRangeRes(c);
    PositionButton();
}

void ctrlSlider::SetActualRange(double low, double high) {
    m_scale->SetActualRangeMax(high);
    m_scale->SetActualRangeMin(low);
    PositionButton();
}

void ctrlSlider::LetValue(double value) {
    m_value = value;
    PositionButton();
}

bool ctrlSlider::SliderEnabled() {
    return m_button->Enabled();
}

void ctrlSlider::SetSliderEnabled(bool value) {
    m_button->SetEnabled(value);
}

void ctrlSlider::SetValue(double value) {
    m_value = value;
    m_button->SetValue(formatted(value));
}

void ctrlSlider::setSink(std::weak_ptr<ctrlSliderEvents> sink) {
    m_sink = std::move(sink);
}

std::string ctrlSlider::formatted(double value) const {
    return platform::format::formatPattern(value, m_displayFormat);
}

void ctrlSlider::onResize() {
    QWidget* surface = window();
    if (m_resizing || !surface)
        return;
    // The height follows the scale; the layout goes on at the new height.
    const int wanted = kScaleTop + kScaleHeight;
    if (surface->height() != wanted) {
        m_resizing = true;
        surface->resize(surface->width(), wanted);
        m_resizing = false;
    }
    const int width = surface->width();
    m_sliderLine->setGeometry(kLineLeft, kLineTop, std::max(width - 2 * kLineLeft, 0), 2);
    m_scale->setGeometry(0, kScaleTop, width, kScaleHeight);
    PositionButton();
}

void ctrlSlider::PositionButton() {
    const double low = m_scale->ActualRangeMin();
    const double high = m_scale->ActualRangeMax();
    const int travel = m_scale->width() - kButtonWidth;
    double left = 0;
    if (low > m_value)
        left = 0;
    else if (high < m_value)
        left = travel;
    else if (high != low && travel > 0)
        left = std::floor((m_value - low) * travel / (high - low) + 0.5);
    // A scale narrower than the button, or a shown range without width, keeps it at the left.
    m_buttonHost->Move(std::max(left, 0.0), 0);
}

void ctrlSlider::buttonMouseDown(std::int16_t button, float x) {
    if (!(button & 1)) {
        m_dragging = false;
    } else if (!m_dragging) {
        m_grabX = x;
        m_dragging = true;
    }
}

void ctrlSlider::buttonMouseMove(std::int16_t button, float x) {
    if (!(button & 1)) {
        m_dragging = false;
        return;
    }
    const double low = m_scale->ActualRangeMin();
    const double high = m_scale->ActualRangeMax();
    const int travel = m_scale->width() - (kButtonWidth - 1);
    if (!m_dragging || high == low || travel <= 0)
        return;
    const double newLeft = m_buttonHost->Left() + x - m_grabX;
    double value = low + (high - low) * newLeft / travel;
    if (low > value)
        value = low;
    else if (high < value)
        value = high;
    // The value snaps to what the display format shows.
    const std::string text = formatted(value);
    const auto shown = numberIn(text);
    if (!shown || *shown == m_value)
        return;
    m_value = *shown;
    PositionButton();
    m_button->SetValueText(text);
}

void ctrlSlider::buttonMouseUp(std::int16_t button) {
    // Releasing the left button ends the drag, so that the next press grabs afresh.
    if (button & 1)
        m_dragging = false;
}

bool ctrlSlider::acceptable(const std::string& text) const {
    const auto number = numberIn(text);
    return number && m_scale->ActualRangeMin() <= *number && *number <= m_scale->ActualRangeMax();
}

void ctrlSlider::commit(const std::string& text) {
    // A number outside the shown range is dropped silently.
    if (!acceptable(text))
        return;
    m_value = *numberIn(text);
    PositionButton();
    if (const auto sink = m_sink.lock())
        sink->ValueChanged(m_value);
}

} // namespace ctrl
