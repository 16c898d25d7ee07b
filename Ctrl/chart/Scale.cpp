#include "Ctrl/chart/Scale.h"

#include "Ctrl/chart/AxisTicks.h"
#include "platform/ui/PixelLines.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ctrl {

namespace {

constexpr int kAxisRow = 0;           // the axis line runs along the top row
constexpr double kZoomPerNotch = 0.8; // one wheel notch away from the user zooms in by this
constexpr int kLabelGap = 8;          // pixels at least between two numbers
constexpr int kWheelNotch = 120;      // angle delta of one notch

/// A line down from row `top`, `rows` high, in the column nearest `x`.
void column(QPainter& painter, double x, int top, int rows, const QColor& colour) {
    platform::ui::PixelLines::down(painter, static_cast<int>(std::floor(x + 0.5)), top,
                                   top + rows - 1, colour);
}

} // namespace

Scale::Scale(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

Scale::~Scale() = default;

void Scale::SetCaption(const std::string& value) {
    m_caption = value;
    update();
}

void Scale::SetFont(const QFont& value) {
    setFont(value);
    update();
}

void Scale::SetTicksHeight(std::int32_t value) {
    m_ticksHeight = std::max<std::int32_t>(value, 0);
    update();
}

void Scale::SetMarginLow(std::int32_t value) {
    m_marginLow = std::max<std::int32_t>(value, 0);
    update();
}

void Scale::SetMarginHeight(std::int32_t value) {
    m_marginHeight = std::max<std::int32_t>(value, 0);
    update();
}

void Scale::SetRangeMin(double value) {
    m_rangeMin = value;
}

void Scale::SetRangeMax(double value) {
    m_rangeMax = value;
}

void Scale::SetRangeRes(double value) {
    m_rangeRes = value;
}

void Scale::SetActualRangeMin(double value) {
    m_actualMin = value;
    update();
}

void Scale::SetActualRangeMax(double value) {
    m_actualMax = value;
    update();
}

void Scale::SetInteractive(bool value) {
    m_interactive = value;
    m_dragFrom.reset();
}

double Scale::axisLength() const {
    return static_cast<double>(width()) - m_marginLow - m_marginHeight;
}

bool Scale::hasShownRange() const {
    return std::isfinite(m_actualMin) && std::isfinite(m_actualMax) && m_actualMax > m_actualMin;
}

bool Scale::valueToPixel(double value, double& x, double& y) const {
    const double lowest = std::min(m_rangeMin, m_rangeMax);
    const double highest = std::max(m_rangeMin, m_rangeMax);
    if (!std::isfinite(value) || !hasShownRange() || axisLength() <= 0 || value < lowest ||
        value > highest)
        return false;
    x = m_marginLow + (value - m_actualMin) * axisLength() / (m_actualMax - m_actualMin);
    y = kAxisRow;
    return true;
}

void Scale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(ink);
    const double left = m_marginLow;
    const double length = axisLength();
    if (length <= 0)
        return;
    platform::ui::PixelLines::across(painter, static_cast<int>(left),
                                     static_cast<int>(left + length), kAxisRow, ink);

    const QFontMetrics metrics(font());
    int labelTop = m_ticksHeight + 1;
    if (hasShownRange()) {
        // The widest number decides how close the ticks may stand.
        AxisTicks ticks = AxisTicks::linear(m_actualMin, m_actualMax, length, 40);
        int widest = 0;
        for (const double value : ticks.values())
            widest = std::max(
                widest, metrics.horizontalAdvance(QString::fromStdString(ticks.label(value))));
        if (widest + kLabelGap > 40)
            ticks = AxisTicks::linear(m_actualMin, m_actualMax, length, widest + kLabelGap);

        const double perUnit = length / (m_actualMax - m_actualMin);
        const double half = m_ticksHeight / 2.0;
        for (const double value : ticks.values()) {
            const double x = left + (value - m_actualMin) * perUnit;
            column(painter, x, kAxisRow, m_ticksHeight + 1, ink);
            const double between = x + ticks.step() / 2 * perUnit;
            if (between <= left + length)
                column(painter, between, kAxisRow, static_cast<int>(half) + 1, ink);
            const QString text = QString::fromStdString(ticks.label(value));
            const int textWidth = metrics.horizontalAdvance(text);
            painter.drawText(QRectF(x - textWidth / 2.0, labelTop, textWidth, metrics.height()),
                             Qt::AlignCenter, text);
        }
        if (!ticks.values().empty()) {
            const double before =
                left + (ticks.values().front() - ticks.step() / 2 - m_actualMin) * perUnit;
            if (before >= left)
                column(painter, before, kAxisRow, static_cast<int>(half) + 1, ink);
        }
    }
    labelTop += metrics.height();
    if (!m_caption.empty())
        painter.drawText(QRectF(0, labelTop, width(), metrics.height()), Qt::AlignCenter,
                         QString::fromStdString(m_caption));
}

void Scale::mousePressEvent(QMouseEvent* event) {
    if (!m_interactive || event->button() != Qt::LeftButton || !hasShownRange() ||
        axisLength() <= 0)
        return;
    m_dragFrom = m_actualMin +
                 (event->position().x() - m_marginLow) * (m_actualMax - m_actualMin) / axisLength();
}

void Scale::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragFrom || !(event->buttons() & Qt::LeftButton) || !hasShownRange() ||
        axisLength() <= 0)
        return;
    // Shift so that the value grabbed stays under the mouse.
    const double under = m_actualMin + (event->position().x() - m_marginLow) *
                                           (m_actualMax - m_actualMin) / axisLength();
    const double shift = *m_dragFrom - under;
    userRange(m_actualMin + shift, m_actualMax + shift);
}

void Scale::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragFrom.reset();
}

void Scale::wheelEvent(QWheelEvent* event) {
    if (!m_interactive || !hasShownRange() || axisLength() <= 0)
        return;
    event->accept();
    const double notches = event->angleDelta().y() / static_cast<double>(kWheelNotch);
    if (notches == 0)
        return;
    const double factor = std::pow(kZoomPerNotch, notches);
    const double centre = m_actualMin + (event->position().x() - m_marginLow) *
                                            (m_actualMax - m_actualMin) / axisLength();
    userRange(centre - (centre - m_actualMin) * factor, centre + (m_actualMax - centre) * factor);
}

void Scale::userRange(double low, double high) {
    if (m_rangeRes > 0 && std::isfinite(m_rangeRes)) {
        low = std::round(low / m_rangeRes) * m_rangeRes;
        high = std::round(high / m_rangeRes) * m_rangeRes;
        if (high - low < m_rangeRes)
            high = low + m_rangeRes;
    }
    const double lowest = std::min(m_rangeMin, m_rangeMax);
    const double highest = std::max(m_rangeMin, m_rangeMax);
    if (high - low >= highest - lowest) {
        low = lowest;
        high = highest;
    } else if (low < lowest) {
        high += lowest - low;
        low = lowest;
    } else if (high > highest) {
        low -= high - highest;
        high = highest;
    }
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) ||
        (low == m_actualMin && high == m_actualMax))
        return;
    m_actualMin = low;
    m_actualMax = high;
    update();
    emit rangeChanged();
}

} // namespace ctrl
