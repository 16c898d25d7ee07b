#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/ui/Control.h"

#include <cstdint>
#include <string>
#include <string_view>

class QFrame;
class QLabel;

namespace platform::com {
class PropertyBag;
}

namespace ctrl {

/// One number as a horizontal bar: a box filled from the left in proportion to the number's
/// place between a minimum and a maximum (from the right for a reversed range), with the
/// number's text, or a caption, across the whole width. The part of the text over the fill is
/// drawn in the colour that contrasts with the fill, the rest in the colour that contrasts with
/// the background. A private control of the library; the bar graph creates it by ProgID.
/// Measures in pixels. Colours are 0x00BBGGRR.
class ctrlBar final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlBar";

    ctrlBar();
    ~ctrlBar() override;

    /// The range; a change redraws the bar but keeps the text.
    double MinValue() const { return m_min; }
    void SetMinValue(double value);
    double MaxValue() const { return m_max; }
    void SetMaxValue(double value);
    /// The number; a change (and every value that is not finite) rebuilds the text and redraws.
    /// Until the first value, and after ClearValue(), the bar shows no fill and no number: a
    /// value that was never read is no 0.
    double Value() const { return m_value; }
    void SetValue(double value);
    bool HasValue() const { return m_hasValue; }
    void ClearValue();
    /// The fill's colour; white until the first time it is set.
    std::int32_t BarColor() const { return m_barColor; }
    void SetBarColor(std::int32_t value);
    /// The background's colour; black at creation.
    std::int32_t BackColor() const { return m_backColor; }
    void SetBackColor(std::int32_t value);
    /// The text's alignment: 0 left, 1 right, 2 centre.
    std::int32_t Alignment() const;
    void SetAlignment(std::int32_t value);
    /// 1 the value's text, 2 the caption, anything else no text.
    std::int32_t LabelStyle() const { return m_labelStyle; }
    void SetLabelStyle(std::int32_t value);
    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    bool FontBold() const;
    void SetFontBold(bool value);
    /// 0 no border, 1 a flat line, 2 (any other value) a sunken one.
    std::int32_t BorderStyle() const;
    void SetBorderStyle(std::int32_t value);
    /// The number format of the last value text (a display pattern); stored only.
    std::string CurrentFormat() const { return m_currentFormat; }
    void SetCurrentFormat(const std::string& value) { m_currentFormat = value; }
    /// Whether each value text chooses its format from the value's magnitude; stored only.
    bool AutoCalcFormat() const { return m_autoCalcFormat; }
    void SetAutoCalcFormat(bool value) { m_autoCalcFormat = value; }

    /// Restores the design properties from `bag`, each through its property; a missing entry
    /// takes its default.
    void ReadProperties(const platform::com::PropertyBag& bag);
    /// Saves the design properties into `bag`, leaving out those that hold their default.
    void WriteProperties(platform::com::PropertyBag& bag) const;

protected:
    void onResize() override;

private:
    void UpdateValueText();
    void RedrawBar();

    QFrame* m_picBarBgnd;
    QWidget* m_client; // picBarBgnd's inside, within its border
    QWidget* m_picBar;
    QLabel* m_lblValue;
    QLabel* m_lblValue2;

    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    bool m_hasValue = false;
    std::int32_t m_labelStyle = 1;
    std::string m_caption;
    std::string m_currentFormat;
    bool m_autoCalcFormat = true;
    std::int32_t m_backColor = 0;
    std::int32_t m_barColor = 0;
};

} // namespace ctrl
