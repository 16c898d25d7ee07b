#include "Ctrl/chart/TrendPainter.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/chart/Trend.h"
#include "Ctrl/chart/TrendLayout.h"
#include "Ctrl/chart/TrendTexts.h"
#include "platform/com/Locale.h"
#include "platform/com/Variant.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/PixelLines.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ctrl {

namespace {

/// A lone value's dot, in widths of the curve's line.
constexpr double kLonePointWidth = 4;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

/// `from` moved by `share` (0 to 1) towards `to`.
QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](int a, int b) { return int(a + (b - a) * share + 0.5); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

using platform::ui::PixelLines;

/// Collects the line of one curve, column by column: of the values that fall into one pixel
/// column it keeps the first, the smallest, the largest and the last, which draw the same
/// pixels as all of them. Values are mapped to rows only for those four, so that a column of a
/// thousand points costs a thousand comparisons.
class ColumnThinner {
public:
    ColumnThinner(QPolygon& line, const TrendLayout& layout, int scale)
        : m_line(line), m_layout(layout), m_scale(scale) {}

    void add(int x, double value) {
        if (!m_open || x != m_x) {
            flush();
            m_open = true;
            m_x = x;
            m_first = m_low = m_high = m_last = value;
            return;
        }
        m_low = std::min(m_low, value);
        m_high = std::max(m_high, value);
        m_last = value;
    }

    /// Adds values in one column at once: the first, the smallest, the largest and the last.
    void add(int x, double first, double low, double high, double last) {
        add(x, first);
        m_low = std::min(m_low, low);
        m_high = std::max(m_high, high);
        m_last = last;
    }

    void flush() {
        if (!m_open)
            return;
        m_open = false;
        // Down the column from the first value to the nearer extreme, then to the other and to
        // the last: every pixel of the column's span is drawn, few of them twice.
        const bool lowFirst = m_first - m_low < m_high - m_first;
        const double nearer = lowFirst ? m_low : m_high;
        const double farther = lowFirst ? m_high : m_low;
        for (const double value : {m_first, nearer, farther, m_last}) {
            const QPoint point(m_x, m_layout.y(m_scale, value));
            if (m_line.isEmpty() || m_line.back() != point)
                m_line.append(point);
        }
    }

private:
    QPolygon& m_line;
    const TrendLayout& m_layout;
    int m_scale;
    bool m_open = false;
    int m_x = 0;
    double m_first = 0, m_low = 0, m_high = 0, m_last = 0;
};

} // namespace

TrendPainter::Colours TrendPainter::Colours::screen(const QPalette& palette) {
    Colours colours;
    colours.ground = palette.color(QPalette::Base);
    colours.text = palette.color(QPalette::Text);
    colours.frame = mixed(colours.ground, colours.text, 0.4);
    colours.grid = mixed(colours.ground, colours.text, 0.12);
    colours.buttonFace = palette.color(QPalette::Button);
    colours.buttonText = palette.color(QPalette::ButtonText);
    colours.buttonOn = mixed(colours.buttonFace, palette.color(QPalette::Highlight), 0.35);
    colours.hiddenText = mixed(colours.buttonFace, colours.buttonText, 0.45);
    colours.fitToGround = true;
    return colours;
}

TrendPainter::Colours TrendPainter::Colours::paper() {
    Colours colours;
    colours.ground = QColor(255, 255, 255);
    colours.text = QColor(0, 0, 0);
    colours.frame = QColor(160, 160, 160);
    colours.grid = QColor(225, 225, 225);
    colours.buttonFace = QColor(240, 240, 240);
    colours.buttonText = QColor(0, 0, 0);
    colours.buttonOn = QColor(200, 220, 255);
    colours.hiddenText = QColor(150, 150, 150);
    return colours;
}

TrendPainter::TrendPainter(const Trend& chart, QPainter& painter, const TrendLayout& layout,
                           const Colours& colours)
    : m_chart(chart), m_painter(painter), m_layout(layout), m_colours(colours) {}

QColor TrendPainter::shown(std::int32_t color, const QColor& ground, double least) const {
    const QColor given = OleColor::toQColor(color);
    return m_colours.fitToGround ? platform::ui::Contrast::distinctOn(given, ground, least) : given;
}

void TrendPainter::background() {
    m_painter.fillRect(m_layout.area, m_colours.ground);
}

void TrendPainter::frame() {
    if (m_chart.m_borderStyle != 0)
        PixelLines::outline(m_painter, m_layout.area, m_colours.text);
    curveButtons();
    followButton();
    if (m_layout.plot.isEmpty())
        return;
    PixelLines::outline(m_painter, m_layout.plot.adjusted(-1, -1, 0, 0), m_colours.frame);
    timeAxis();
    for (int scale = 1; scale <= Trend::kScales; ++scale)
        scaleAxis(scale);
}

void TrendPainter::curveButtons() {
    for (const auto& button : m_layout.curveButtons) {
        const TrendCurve& curve = m_chart.m_curves[button.curve];
        m_painter.fillRect(button.rect, m_colours.buttonFace);
        PixelLines::outline(m_painter, button.rect, m_colours.frame);
        const QRect swatch(button.rect.left() + 4, button.rect.center().y() - 4, 10, 9);
        m_painter.fillRect(swatch, curve.userHidden() ? m_colours.hiddenText
                                                      : shown(curve.color(), m_colours.ground));
        m_painter.setPen(curve.userHidden() ? m_colours.hiddenText : m_colours.buttonText);
        m_painter.drawText(button.rect.adjusted(18, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           qText(curve.name()));
    }
}

void TrendPainter::followButton() {
    if (m_layout.followButton.isEmpty())
        return;
    m_painter.fillRect(m_layout.followButton,
                       m_chart.m_following ? m_colours.buttonOn : m_colours.buttonFace);
    PixelLines::outline(m_painter, m_layout.followButton, m_colours.frame);
    m_painter.setPen(m_colours.buttonText);
    m_painter.drawText(m_layout.followButton, Qt::AlignCenter,
                       qText(TrendTexts::text(TrendTexts::Follow, m_chart.m_userLanguage)));
}

void TrendPainter::timeAxis() {
    const QFontMetrics metrics = m_painter.fontMetrics();
    const QRect& axis = m_layout.timeAxis;
    m_painter.setPen(m_colours.text);
    for (const double time : m_layout.timeTicks.values()) {
        const int x = m_layout.x(time);
        PixelLines::down(m_painter, x, axis.top(), axis.top() + TrendLayout::kTickLength - 1,
                         m_colours.text);
        const QString text = qText(m_layout.timeTicks.timeLabel(time));
        const int width = metrics.horizontalAdvance(text);
        m_painter.drawText(QRect(x - width / 2, axis.top() + TrendLayout::kTickLength + 1, width,
                                 metrics.height()),
                           Qt::AlignCenter, text);
    }
    if (!m_chart.m_xText.empty())
        m_painter.drawText(QRect(axis.left(),
                                 axis.top() + TrendLayout::kTickLength + 1 + metrics.height(),
                                 axis.width(), metrics.height()),
                           Qt::AlignCenter, qText(m_chart.m_xText));
}

void TrendPainter::scaleAxis(int scale) {
    const QRect& column = m_layout.scaleColumns[scale - 1];
    if (column.isEmpty())
        return;
    const auto& settings = m_chart.m_scales[scale - 1];
    const QColor color = shown(settings.color, m_colours.ground);
    const QColor textColor =
        shown(settings.color, m_colours.ground, platform::ui::Contrast::kReadable);
    m_painter.save();
    m_painter.setFont(m_layout.scaleFont);
    const QFontMetrics metrics = m_painter.fontMetrics();
    const bool right = column.left() > m_layout.plot.right();
    // The axis line stands at the column's side next to the plot; ticks point away from it.
    const int axisX = right ? column.left() : column.right();
    const int outward = right ? 1 : -1;
    m_painter.setPen(textColor);
    PixelLines::down(m_painter, axisX, column.top(), column.bottom(), color);
    const AxisTicks& ticks = m_layout.scaleTicks[scale - 1];
    for (const double value : ticks.values()) {
        const int y = m_layout.y(scale, value);
        PixelLines::across(m_painter, axisX, axisX + outward * (TrendLayout::kTickLength - 1), y,
                           color);
        const QString text = qText(ticks.label(value));
        const int width = metrics.horizontalAdvance(text);
        const int textX = right ? axisX + TrendLayout::kTickLength + 3
                                : axisX - TrendLayout::kTickLength - 3 - width;
        m_painter.drawText(QRect(textX, y - metrics.height() / 2, width, metrics.height()),
                           Qt::AlignCenter, text);
    }
    // The caption runs upwards along the outer side of the column.
    const int captionX = right ? column.right() - metrics.height() - 2 : column.left() + 2;
    m_painter.save();
    m_painter.translate(captionX, column.bottom());
    m_painter.rotate(-90);
    m_painter.drawText(QRect(0, 0, column.height(), metrics.height()), Qt::AlignCenter,
                       qText(settings.text));
    m_painter.restore();
    m_painter.restore();
}

void TrendPainter::plot() {
    if (!m_layout.hasPlot())
        return;
    m_painter.save();
    m_painter.setClipRect(m_layout.plot);
    grid();
    m_painter.save();
    // Lines through the middle of their pixels, so that a level stretch covers one row exactly.
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.translate(0.5, 0.5);
    for (const TrendCurve& each : m_chart.m_curves)
        if (each.scale() != 0 && !each.userHidden())
            curve(each);
    m_painter.restore();
    ruler();
    m_painter.restore();
}

void TrendPainter::grid() {
    const QRect& plot = m_layout.plot;
    for (const double time : m_layout.timeTicks.values())
        PixelLines::down(m_painter, m_layout.x(time), plot.top(), plot.bottom(), m_colours.grid);
    for (int scale = 1; scale <= Trend::kScales; ++scale) {
        if (m_layout.scaleColumns[scale - 1].isEmpty())
            continue;
        // The first scale shown lends its ticks to the grid.
        for (const double value : m_layout.scaleTicks[scale - 1].values())
            PixelLines::across(m_painter, plot.left(), plot.right(), m_layout.y(scale, value),
                               m_colours.grid);
        break;
    }
}

void TrendPainter::curve(const TrendCurve& curve) {
    const auto& points = curve.points();
    if (points.empty())
        return;
    const double from = m_layout.timeAt(m_layout.plot.left());
    const double to = m_layout.timeAt(m_layout.plot.right());
    auto by = [](const TrendCurve::Point& p, double t) { return p.time < t; };
    // One point on either side of the shown time range, so that lines enter and leave it.
    auto begin = std::lower_bound(points.begin(), points.end(), std::min(from, to), by);
    if (begin != points.begin())
        --begin;
    auto end = std::lower_bound(begin, points.end(), std::max(from, to), by);
    if (end != points.end())
        ++end;

    // One logical pixel wide on any device: a cosmetic pen of as many device pixels.
    QPen pen(shown(curve.color(), m_colours.ground), m_painter.device()->devicePixelRatioF());
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    m_painter.setPen(pen);
    QPolygon line;
    line.reserve(4 * m_layout.plot.width() + 8);
    ColumnThinner thinner(line, m_layout, curve.scale());
    auto drawLine = [&] {
        thinner.flush();
        if (line.size() == 1) {
            // A value without a neighbour (the first one read, say) is a dot big enough to
            // see, not a single pixel.
            QPen dot = pen;
            dot.setWidthF(pen.widthF() * kLonePointWidth);
            m_painter.setPen(dot);
            m_painter.drawPoint(line.front());
            m_painter.setPen(pen);
        } else if (line.size() > 1) {
            m_painter.drawPolyline(line);
        }
        line.clear();
    };
    const auto endIndex = static_cast<std::size_t>(end - points.begin());
    for (auto index = static_cast<std::size_t>(begin - points.begin()); index < endIndex;) {
        // A whole block of values in one column is taken from its summary.
        if (const TrendCurve::Block* block = curve.blockAt(index);
            block && index + TrendCurve::kBlock <= endIndex) {
            const int x = m_layout.x(block->firstTime);
            if (m_layout.x(block->lastTime) == x) {
                thinner.add(x, block->firstValue, block->minimum, block->maximum, block->lastValue);
                index += TrendCurve::kBlock;
                continue;
            }
        }
        const TrendCurve::Point& point = points[index++];
        if (point.isDrawable())
            thinner.add(m_layout.x(point.time), point.value);
        else
            drawLine();
    }
    drawLine();
}

void TrendPainter::ruler() {
    if (!m_chart.m_ruler || !m_chart.m_rulerTime)
        return;
    const double time = *m_chart.m_rulerTime;
    const int x = m_layout.x(time);
    const QRect& plot = m_layout.plot;
    if (x < plot.left() || x > plot.right())
        return;
    // Dashes of whole logical pixels: four drawn, two left out.
    for (int y = plot.top(); y <= plot.bottom(); y += 6)
        PixelLines::down(m_painter, x, y, std::min(y + 3, plot.bottom()), m_colours.text);

    // A box beside the line: the time, then the value of each shown curve's line where the
    // ruler crosses it.
    const QFontMetrics metrics = m_painter.fontMetrics();
    std::vector<std::pair<QColor, QString>> rows;
    rows.emplace_back(m_colours.text, qText(m_layout.timeTicks.timeLabel(time)));
    const char separator = platform::com::Locale::user().decimalSeparator;
    for (const TrendCurve& curve : m_chart.m_curves) {
        if (curve.scale() == 0 || curve.userHidden())
            continue;
        const std::optional<double> value = curve.lineValueAt(time);
        const std::string text =
            value ? platform::com::formatGeneralNumber(*value, 7, separator)
                  : TrendTexts::text(TrendTexts::NoValue, m_chart.m_userLanguage);
        rows.emplace_back(shown(curve.color(), m_colours.ground, platform::ui::Contrast::kReadable),
                          qText(curve.name() + ": " + text));
    }
    int width = 0;
    for (const auto& row : rows)
        width = std::max(width, metrics.horizontalAdvance(row.second));
    QRect box(x + 4, plot.top() + 4, width + 8,
              static_cast<int>(rows.size()) * metrics.height() + 4);
    if (box.right() > plot.right())
        box.moveRight(x - 4);
    m_painter.fillRect(box, m_colours.ground);
    PixelLines::outline(m_painter, box, m_colours.frame);
    int top = box.top() + 2;
    for (const auto& [color, text] : rows) {
        m_painter.setPen(color);
        m_painter.drawText(QRect(box.left() + 4, top, width, metrics.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, text);
        top += metrics.height();
    }
}

} // namespace ctrl
