#include "Ctrl/chart/TrendLayout.h"

#include "Ctrl/chart/AxisTicks.h"
#include "Ctrl/chart/Trend.h"
#include "Ctrl/chart/TrendTexts.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <string>

namespace ctrl {

namespace {

constexpr double kLeastScalePoints = 6; // scale texts get no smaller to make room

/// A range that maps: a range of zero width is widened around its value, so that a curve of
/// constant values runs through the middle of the plot instead of nowhere.
void usableRange(double& low, double& high, double widening) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
    } else if (low == high) {
        const double half = low == 0 ? widening : std::fabs(low) * 0.05;
        low -= half;
        high += half;
    }
}

int textWidth(const QFontMetrics& metrics, const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
}

} // namespace

TrendLayout::TrendLayout(const Trend& chart, const QRect& area_, const QFont& font)
    : area(area_), inner(area_), scaleFont(font) {
    const QFontMetrics metrics(font);
    if (chart.m_borderStyle != 0)
        inner.adjust(1, 1, -1, -1);
    const int line = metrics.height();

    if (chart.m_curveButtons || chart.m_followModeButton)
        strip = QRect(inner.left(), inner.top(), inner.width(), line + 6);
    int stripRight = strip.right();
    if (chart.m_followModeButton && !strip.isEmpty()) {
        const int width =
            textWidth(metrics, TrendTexts::text(TrendTexts::Follow, chart.m_userLanguage)) + 12;
        followButton = QRect(strip.right() - width - 1, strip.top() + 2, width, strip.height() - 4);
        stripRight = followButton.left() - 4;
    }
    if (chart.m_curveButtons && !strip.isEmpty()) {
        std::vector<int> order;
        for (int curve = 0; curve < Trend::kCurves; ++curve)
            if (chart.m_curves[curve].scale() != 0)
                order.push_back(curve);
        // Numbered curves first, by number, then the others in curve order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const std::int32_t na = chart.m_curves[a].number();
            const std::int32_t nb = chart.m_curves[b].number();
            if ((na < 0) != (nb < 0))
                return nb < 0;
            return na >= 0 && na < nb;
        });
        int left = strip.left() + 2;
        for (const int curve : order) {
            const int width = 10 + 4 + textWidth(metrics, chart.m_curves[curve].name()) + 8;
            if (left + width > stripRight)
                break;
            curveButtons.push_back(
                {curve, QRect(left, strip.top() + 2, width, strip.height() - 4)});
            left += width + 2;
        }
    }

    const bool timeCaption = !chart.m_xText.empty();
    const int timeAxisHeight = kTickLength + 2 + line + (timeCaption ? line : 0) + 2;
    const int plotTop = inner.top() + strip.height() + line / 2 + 1;
    const int plotBottom = inner.bottom() - timeAxisHeight;
    const int plotHeight = std::max(plotBottom - plotTop + 1, 0);

    for (int index = 0; index < Trend::kScales; ++index) {
        const auto& settings = chart.m_scales[index];
        m_scaleLow[index] = settings.shownMin;
        m_scaleHigh[index] = settings.shownMax;
        usableRange(m_scaleLow[index], m_scaleHigh[index], 1.0);
    }
    m_timeLow = chart.m_xMin;
    m_timeHigh = chart.m_xMax;
    usableRange(m_timeLow, m_timeHigh, 30 / kSecondsPerDay);

    // The scale columns: wide enough for their numbers and caption in the scale font, which
    // follows the chart's font as long as the columns leave the plot at least half the width.
    std::array<int, Trend::kScales> widths{};
    const int budget = inner.width() / 2;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QFontMetrics scaleMetrics(scaleFont);
        const int scaleLine = scaleMetrics.height();
        int total = 0;
        for (int index = 0; index < Trend::kScales; ++index) {
            widths[index] = 0;
            if (!chart.scaleInUse(index + 1))
                continue;
            scaleTicks[index] = AxisTicks::linear(m_scaleLow[index], m_scaleHigh[index], plotHeight,
                                                  scaleLine * 2.0);
            int widest = 0;
            for (const double value : scaleTicks[index].values())
                widest = std::max(widest, textWidth(scaleMetrics, scaleTicks[index].label(value)));
            widths[index] = kTickLength + 3 + widest + 4 + scaleLine + 4;
            total += widths[index];
        }
        if (total <= budget || QFontInfo(scaleFont).pointSizeF() <= kLeastScalePoints)
            break;
        const double size = QFontInfo(scaleFont).pointSizeF();
        scaleFont.setPointSizeF(
            std::max(kLeastScalePoints, std::min(size * budget / total, size * 0.95)));
    }
    int left = inner.left();
    int right = inner.right() + 1;
    bool scaleLeft = false;
    bool scaleRight = false;
    for (int index = 0; index < Trend::kScales; ++index) {
        if (widths[index] == 0)
            continue;
        const int width = widths[index];
        if (chart.m_dockingScales && chart.m_scales[index].onRight) {
            right -= width;
            scaleColumns[index] = QRect(right, plotTop, width, plotHeight);
            scaleRight = true;
        } else {
            scaleColumns[index] = QRect(left, plotTop, width, plotHeight);
            left += width;
            scaleLeft = true;
        }
    }
    // Room for half a time label beyond the plot where no scale stands.
    const int halfTime = textWidth(metrics, "00:00:00") / 2 + 2;
    const int plotLeft = left + (scaleLeft ? 0 : halfTime);
    const int plotRight = right - 1 - (scaleRight ? 0 : halfTime);
    plot = QRect(QPoint(plotLeft, plotTop), QPoint(plotRight, plotBottom));
    if (plot.width() < 0 || plot.height() < 0)
        plot = QRect(plotLeft, plotTop, 0, 0);
    timeAxis = QRect(plot.left(), plotBottom + 1, plot.width(), timeAxisHeight);
    timeTicks = AxisTicks::time(m_timeLow, m_timeHigh, plot.width(),
                                textWidth(metrics, "0000-00-00") + 12.0);
    m_columnsPerDay = (plot.width() - 1) / (m_timeHigh - m_timeLow);
    for (int index = 0; index < Trend::kScales; ++index)
        m_rowsPerUnit[index] = (plot.height() - 1) / (m_scaleHigh[index] - m_scaleLow[index]);
}

double TrendLayout::timeAt(int column) const {
    return m_timeLow +
           (column - plot.left()) * (m_timeHigh - m_timeLow) / std::max(plot.width() - 1, 1);
}

double TrendLayout::valueAt(int scale, int row) const {
    const double low = m_scaleLow[scale - 1];
    const double high = m_scaleHigh[scale - 1];
    return low + (plot.bottom() - row) * (high - low) / std::max(plot.height() - 1, 1);
}

std::optional<int> TrendLayout::scaleColumnAt(const QPoint& point) const {
    for (int index = 0; index < Trend::kScales; ++index)
        if (scaleColumns[index].contains(point))
            return index + 1;
    return std::nullopt;
}

} // namespace ctrl
