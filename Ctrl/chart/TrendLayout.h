#pragma once

#include "Ctrl/chart/AxisTicks.h"

#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRect>

#include <array>
#include <optional>
#include <vector>

namespace ctrl {

class Trend;

/// Where each part of the trend chart goes when it is drawn into one rectangle, and the mapping
/// between chart values and pixels there. Computed afresh for every picture and every mouse
/// action, from the chart's settings at that moment; it refers to the chart only while it is
/// being computed.
class TrendLayout {
public:
    static constexpr int kTickLength = 5;

    /// The layout for drawing into `area` in `font`.
    TrendLayout(const Trend& chart, const QRect& area, const QFont& font);

    struct CurveButton {
        int curve;
        QRect rect;
    };

    /// The whole rectangle, and the part inside the border.
    QRect area;
    QRect inner;
    /// The strip of curve buttons and the follow-mode button; empty when neither is shown.
    QRect strip;
    std::vector<CurveButton> curveButtons;
    QRect followButton;
    /// The plot; the curves are drawn only inside it.
    QRect plot;
    /// Below the plot: ticks, times and the caption of the time axis.
    QRect timeAxis;
    AxisTicks timeTicks;
    /// The column of each value scale (index 0 for scale 1); empty for a scale no curve uses.
    std::array<QRect, 6> scaleColumns;
    std::array<AxisTicks, 6> scaleTicks;
    /// The font of the scales' numbers and captions: the chart's, made smaller only where the
    /// scale columns would otherwise take more than half the width from the plot.
    QFont scaleFont;

    /// Whether the plot is big enough to draw curves into.
    bool hasPlot() const { return plot.width() >= 2 && plot.height() >= 2; }
    /// The column of `time` (outside the plot beyond the shown range).
    int x(double time) const { return toPixel(plot.left() + (time - m_timeLow) * m_columnsPerDay); }
    /// The row of `value` on `scale` (1 to 6).
    int y(int scale, double value) const {
        return toPixel(plot.bottom() - (value - m_scaleLow[scale - 1]) * m_rowsPerUnit[scale - 1]);
    }
    /// The time at column `x` and the value at row `y` on `scale`.
    double timeAt(int x) const;
    double valueAt(int scale, int y) const;
    /// The scale whose column holds `point`, or nullopt.
    std::optional<int> scaleColumnAt(const QPoint& point) const;

private:
    /// The nearest whole pixel, held far beyond any screen but within an int. Drawing maps
    /// every point of every curve through it, so it avoids the library's rounding calls.
    static int toPixel(double position) {
        constexpr double kFarPixel = 1e6;
        const double shifted = (position < -kFarPixel  ? -kFarPixel
                                : position > kFarPixel ? kFarPixel
                                                       : position) +
                               0.5;
        const int whole = static_cast<int>(shifted);
        return whole - (shifted < whole ? 1 : 0);
    }

    double m_timeLow = 0;
    double m_timeHigh = 1;
    std::array<double, 6> m_scaleLow{};
    std::array<double, 6> m_scaleHigh{};
    double m_columnsPerDay = 1;
    std::array<double, 6> m_rowsPerUnit{};
};

} // namespace ctrl
