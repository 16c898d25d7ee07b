#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ctrl {

class Scale;
class ctrlBar;
class ctrlBarGraphEvents;
class ctrlSlider;

/// One measured value as a horizontal bar above a value scale, optionally with a slider above
/// the bar for a set value, and with four markers over the bar: the smallest and largest value
/// recorded since the markers were switched on (yellow) and within the last 300 seconds (cyan).
/// A private control; the observe view's bar holders and the simulation view create it by
/// ProgID. Measures in pixels; it sets its own height from its width. The 300-second window
/// reads the thread dispatcher's clock when a value arrives.
class ctrlBarGraph final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlBarGraph";
    /// The largest size factor the views give their bar graphs (one 450 pixels wide): wider
    /// ones grow only longer, not higher, and keep fonts a reader takes in at a glance.
    static constexpr double kLargestViewFactor = 1.5;

    ctrlBarGraph();
    ~ctrlBarGraph() override;

    /// 0 no border, 1 a single line.
    std::int32_t BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(std::int32_t value);
    /// Shows the range from `min` to `max` (either order) on the scale and the bar; the scale
    /// may then be zoomed and shifted about 10^8 resolution steps either side, the resolution
    /// being a ten-thousandth of the span rounded down to a power of ten. Equal bounds, or a
    /// bound that is not finite, change nothing.
    void SetRange(double min, double max);
    /// The shown range of the scale.
    void GetRange(double& min, double& max) const;
    /// The bar's value; a finite value is also recorded for the markers.
    double Value() const;
    void SetValue(double value);
    /// Whether the bar shows a value: not before the first one, nor after ClearValue().
    bool HasValue() const;
    void ClearValue();
    /// The display pattern of the bar's number ("0.000"); empty (the default): a pattern chosen
    /// for each value from its magnitude.
    void SetValueFormat(const std::string& pattern);
    /// The largest size factor (width / 300) that the heights and fonts follow; the parts' widths
    /// follow the width whatever it is. Without a limit (the default) a wide bar graph grows
    /// high, which a view showing several one under the other cannot afford.
    double LargestSizeFactor() const { return m_largestSizeFactor; }
    void SetLargestSizeFactor(double factor);
    /// The height the bar graph takes at `width` with `factor` as its largest size factor.
    int heightFor(int width, double factor) const;
    /// How far the bar stands in from either side of the bar graph, so that a neighbour can
    /// line up with it.
    int barInset() const;
    /// Label and unit make the scale's caption "label [unit]" (the label alone without unit).
    std::string Label() const { return m_label; }
    void SetLabel(const std::string& value);
    std::string Unit() const { return m_unit; }
    void SetUnit(const std::string& value);
    /// A tag for the owner.
    Variant ID() const { return m_id; }
    void SetID(const Variant& value) { m_id = value; }
    bool SliderVisible() const { return m_sliderVisible; }
    void SetSliderVisible(bool value);
    /// The slider's; reading it cancels a commit that is waiting.
    bool SliderEnabled();
    void SetSliderEnabled(bool value);
    /// Shows `value` on the slider without moving its button.
    void SetSliderValue(double& value);
    /// The bar's colour, 0x00BBGGRR.
    std::int32_t BarColor() const;
    void SetBarColor(std::int32_t value);
    /// The slider's value; setting it moves the slider's button.
    double SliderValue() const;
    void LetSliderValue(double value);
    /// Whether the user may zoom and shift the scale.
    bool ScaleInteractive() const;
    void SetScaleInteractive(bool value);
    /// Whether the markers are shown; switching restarts the statistics.
    bool IndicatorsVisible() const { return m_indicatorsVisible; }
    void SetIndicatorsVisible(bool value);

    /// Sends the bar graph's event to `sink`, held weakly; replaces an earlier sink.
    void setSink(std::weak_ptr<ctrlBarGraphEvents> sink);

protected:
    void onResize() override;
    void onPaint(QPainter& painter) override;
    bool onEvent(QEvent& event) override;

private:
    class SliderEvents;
    enum Marker { ImgTempMin, ImgTempMax, ImgFullMin, ImgFullMax };
    /// Gives the markers their pictures, drawn for the screen the control is on.
    void drawMarkers();

    void UpdateScaleCaption();
    void SyncRangeFromScale();
    void AddIndicatorValue(double v);
    void UpdateIndicators();
    void layout();
    /// The height of the strip above the bar where the markers stand, at width factor `f` and
    /// height factor `h`.
    int markerStrip(double f, double h) const;
    void hideIndicators();
    /// Places a pair of markers and the line between them; false when the scale cannot place
    /// both values.
    bool placePair(Marker low, Marker high, QWidget& line, double lowValue, double highValue,
                   int top, int lineTop);
    void sliderValueChanged(double value);

    QWidget* m_client; // the inside of the border; every part sits in it
    platform::ui::Controls m_controls;
    Scale* m_scale;
    QWidget* m_lnRangeTemp;
    QWidget* m_lnRangeFull;
    platform::ui::Extender* m_barHost;
    std::shared_ptr<ctrlBar> m_bar;
    platform::ui::Extender* m_sliderHost;
    std::shared_ptr<ctrlSlider> m_slider;
    std::shared_ptr<SliderEvents> m_sliderEvents;
    std::array<platform::ui::Extender*, 4> m_markers{};
    std::weak_ptr<ctrlBarGraphEvents> m_sink;

    std::int32_t m_borderStyle = 0;
    std::string m_label;
    std::string m_unit;
    Variant m_id;
    bool m_sliderVisible = false;
    bool m_indicatorsVisible = false;
    bool m_started = false;
    double m_sizeFactor = 1;
    double m_largestSizeFactor = std::numeric_limits<double>::infinity();
    double m_fullMin = 0;
    double m_fullMax = 0;
    double m_windowMin = 0;
    double m_windowMax = 0;
    std::deque<std::pair<std::int64_t, double>> m_samples; // (clock second, value), oldest first
    bool m_layingOut = false;
};

} // namespace ctrl
