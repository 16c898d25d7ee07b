#include "Ctrl/chart/Trend.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/chart/AxisTicks.h"
#include "Ctrl/chart/TrendLayout.h"
#include "Ctrl/chart/TrendPainter.h"
#include "Ctrl/chart/TrendSettingsDialog.h"
#include "Ctrl/chart/TrendTexts.h"
#include "platform/com/Variant.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/WindowHandles.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace ctrl {

namespace {

constexpr double kDefaultSpan = 60 / kSecondsPerDay; // a minute until the user chooses
constexpr int kLeastBand = 4;                        // a smaller rectangle is a click

// Distinct on white, in curve order.
const QColor kCurveColors[Trend::kCurves] = {
    QColor(0, 0, 255),    QColor(220, 0, 0),   QColor(0, 150, 0),   QColor(200, 0, 200),
    QColor(0, 150, 150),  QColor(230, 120, 0), QColor(110, 0, 160), QColor(130, 80, 20),
    QColor(80, 110, 150), QColor(130, 130, 0), QColor(0, 0, 120),   QColor(120, 0, 0)};

enum StateBit : std::int16_t {
    kRulerBit = 1,
    kBorderBit = 2,
    kCurveButtonsBit = 4,
    kDockingScalesBit = 8,
    kFollowModeButtonBit = 16,
    kZoomBit = 32,
    kFollowingBit = 64,
};

} // namespace

Trend::Trend(QWidget* parent) : QWidget(parent), m_xMax(kDefaultSpan) {
    for (int curve = 0; curve < kCurves; ++curve)
        m_curves[curve] =
            TrendCurve(designName(TrendTexts::Curve, curve + 1),
                       OleColor::fromQColor(kCurveColors[curve]), curve < kScales ? curve + 1 : 0);
    for (int scale = 1; scale <= kScales; ++scale) {
        m_scales[scale - 1].text = designName(TrendTexts::Data, scale);
        m_scales[scale - 1].color = m_curves[scale - 1].color();
    }
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Trend::~Trend() = default;

TrendCurve& Trend::curveAt(int curve) {
    return const_cast<TrendCurve&>(std::as_const(*this).curveAt(curve));
}

const TrendCurve& Trend::curveAt(int curve) const {
    if (curve < 0 || curve >= kCurves)
        throw ComError(kSubscriptOutOfRange, "Trend", "no curve " + std::to_string(curve));
    return m_curves[static_cast<std::size_t>(curve)];
}

Trend::ScaleSettings& Trend::scaleAt(int scale) {
    return const_cast<ScaleSettings&>(std::as_const(*this).scaleAt(scale));
}

const Trend::ScaleSettings& Trend::scaleAt(int scale) const {
    if (scale < 1 || scale > kScales)
        throw ComError(kSubscriptOutOfRange, "Trend", "no value scale " + std::to_string(scale));
    return m_scales[static_cast<std::size_t>(scale - 1)];
}

void Trend::redraw() {
    if (!m_lockUpdate)
        update();
}

void Trend::SetLockUpdate(bool value) {
    m_lockUpdate = value;
    redraw();
}

void Trend::SetCurveButtons(bool value) {
    m_curveButtons = value;
    redraw();
}

void Trend::SetFollowModeButton(bool value) {
    m_followModeButton = value;
    redraw();
}

void Trend::SetDockingScales(bool value) {
    m_dockingScales = value;
    redraw();
}

void Trend::SetZoomEnabled(bool value) {
    m_zoomEnabled = value;
    if (!value && m_band)
        m_band->hide();
}

void Trend::SetRuler(bool value) {
    m_ruler = value;
    if (!value)
        m_rulerTime.reset();
    redraw();
}

void Trend::SetUserDialogEnabled(bool value) {
    m_userDialogEnabled = value;
}

void Trend::SetXScText(const std::string& value) {
    m_xText = value;
    redraw();
}

void Trend::SetXScActualRangeMin(double value) {
    m_xMin = value;
    redraw();
}

void Trend::SetXScActualRangeMax(double value) {
    m_xMax = value;
    redraw();
}

double Trend::XScDataRangeMax() const {
    std::optional<double> newest;
    for (const TrendCurve& curve : m_curves)
        if (curve.pointCount() > 0)
            newest = std::max(newest.value_or(curve.latestTime()), curve.latestTime());
    return newest.value_or(m_xMax);
}

void Trend::SetUserLanguage(std::int32_t value) {
    m_userLanguage = value;
    // What nobody has named is named in the chart's language.
    for (int curve = 0; curve < kCurves; ++curve)
        if (!m_curveNamed[curve])
            m_curves[curve].setName(designName(TrendTexts::Curve, curve + 1));
    for (int scale = 1; scale <= kScales; ++scale)
        if (!m_scales[scale - 1].named)
            m_scales[scale - 1].text = designName(TrendTexts::Data, scale);
    redraw();
}

std::string Trend::designName(int text, int number) const {
    return TrendTexts::text(static_cast<TrendTexts::Id>(text), m_userLanguage) + " " +
           std::to_string(number);
}

void Trend::SetBorderStyle(std::int32_t value) {
    m_borderStyle = value == 0 ? 0 : 1;
    redraw();
}

std::int32_t Trend::hWnd() {
    return platform::ui::WindowHandles::of(*this);
}

void Trend::clearCurve(int curve) {
    curveAt(curve).clear();
    redraw();
}

std::int32_t Trend::pointCount(int curve) const {
    return curveAt(curve).pointCount();
}

std::int32_t Trend::valueCount(int curve) const {
    return curveAt(curve).valueCount();
}

double Trend::pointTime(int curve, std::int32_t point) const {
    const TrendCurve& data = curveAt(curve);
    if (point < 0 || point >= data.pointCount())
        throw ComError(kSubscriptOutOfRange, "Trend",
                       "curve " + std::to_string(curve) + " has no point " + std::to_string(point));
    return data.points()[static_cast<std::size_t>(point)].time;
}

TrendCurve::Extent Trend::dataExtent(int curve) const {
    const auto extent = curveAt(curve).extent();
    if (!extent)
        throw ComError(kInvalidProcedureCall, "Trend",
                       "curve " + std::to_string(curve) + " has no value yet");
    return *extent;
}

double Trend::chartTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
    return platform::com::dateSerial(year, month, day) +
           (hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0) / kSecondsPerDay;
}

std::int16_t Trend::saveState() const {
    std::int16_t state = 0;
    const std::pair<bool, StateBit> flags[] = {{m_ruler, kRulerBit},
                                               {m_borderStyle != 0, kBorderBit},
                                               {m_curveButtons, kCurveButtonsBit},
                                               {m_dockingScales, kDockingScalesBit},
                                               {m_followModeButton, kFollowModeButtonBit},
                                               {m_zoomEnabled, kZoomBit},
                                               {m_following, kFollowingBit}};
    for (const auto& [on, bit] : flags)
        if (on)
            state = static_cast<std::int16_t>(state | bit);
    return state;
}

void Trend::restoreState(std::int16_t state, bool redraw) {
    m_ruler = (state & kRulerBit) != 0;
    if (!m_ruler)
        m_rulerTime.reset();
    m_borderStyle = (state & kBorderBit) != 0 ? 1 : 0;
    m_curveButtons = (state & kCurveButtonsBit) != 0;
    m_dockingScales = (state & kDockingScalesBit) != 0;
    m_followModeButton = (state & kFollowModeButtonBit) != 0;
    SetZoomEnabled((state & kZoomBit) != 0);
    m_following = (state & kFollowingBit) != 0;
    if (redraw)
        this->redraw();
}

void Trend::draw(QPainter& painter, int x, int y, int width, int height, int background,
                 int parts) const {
    drawIn(painter, QRect(x, y, width, height), background == 0, parts, /*onScreen=*/false);
}

void Trend::drawIn(QPainter& painter, const QRect& area, bool background, int parts,
                   bool onScreen) const {
    painter.save();
    painter.setFont(font());
    const TrendLayout layout(*this, area, painter.font());
    TrendPainter picture(*this, painter, layout,
                         onScreen ? TrendPainter::Colours::screen(palette())
                                  : TrendPainter::Colours::paper());
    if (background)
        picture.background();
    if (parts & 2)
        picture.frame();
    if (parts & 1)
        picture.plot();
    painter.restore();
}

void Trend::showSettingsDialog() {
    TrendSettingsDialog dialog(*this);
    if (platform::ui::runModal(dialog) != QDialog::Accepted)
        return;
    const TrendSettingsDialog::Changes changes = dialog.apply();
    redraw();
    for (const int curve : changes.curveColors)
        emit curveColorChanged(curve);
    for (const int scale : changes.scaleColors)
        emit scaleColorChanged(scale);
}

std::string Trend::scaleText(int scale) const {
    return scaleAt(scale).text;
}

void Trend::setScaleText(int scale, const std::string& value) {
    scaleAt(scale).text = value;
    scaleAt(scale).named = true;
    redraw();
}

std::int32_t Trend::scaleColor(int scale) const {
    return scaleAt(scale).color;
}

void Trend::setScaleColor(int scale, std::int32_t value) {
    scaleAt(scale).color = value;
    redraw();
}

double Trend::scaleRangeMin(int scale) const {
    return scaleAt(scale).rangeMin;
}

void Trend::setScaleRangeMin(int scale, double value) {
    scaleAt(scale).rangeMin = value;
}

double Trend::scaleRangeMax(int scale) const {
    return scaleAt(scale).rangeMax;
}

void Trend::setScaleRangeMax(int scale, double value) {
    scaleAt(scale).rangeMax = value;
}

double Trend::scaleShownMin(int scale) const {
    return scaleAt(scale).shownMin;
}

void Trend::setScaleShownMin(int scale, double value) {
    scaleAt(scale).shownMin = value;
    redraw();
}

double Trend::scaleShownMax(int scale) const {
    return scaleAt(scale).shownMax;
}

void Trend::setScaleShownMax(int scale, double value) {
    scaleAt(scale).shownMax = value;
    redraw();
}

std::optional<TrendCurve::Extent> Trend::scaleExtent(int scale) const {
    scaleAt(scale);
    std::optional<TrendCurve::Extent> joint;
    for (const TrendCurve& curve : m_curves) {
        if (curve.scale() != scale)
            continue;
        const auto extent = curve.extent();
        if (!extent)
            continue;
        if (!joint) {
            joint = extent;
            continue;
        }
        joint->minimum = std::min(joint->minimum, extent->minimum);
        joint->maximum = std::max(joint->maximum, extent->maximum);
    }
    return joint;
}

double Trend::scaleDataMin(int scale) const {
    const auto extent = scaleExtent(scale);
    return extent ? extent->minimum : scaleAt(scale).shownMin;
}

double Trend::scaleDataMax(int scale) const {
    const auto extent = scaleExtent(scale);
    return extent ? extent->maximum : scaleAt(scale).shownMax;
}

bool Trend::scaleFits(int scale) const {
    return scaleAt(scale).fits;
}

void Trend::setScaleFits(int scale, bool value) {
    scaleAt(scale).fits = value;
}

bool Trend::scaleInUse(int scale) const {
    return std::any_of(m_curves.begin(), m_curves.end(),
                       [&](const TrendCurve& curve) { return curve.scale() == scale; });
}

std::string Trend::curveName(int curve) const {
    return curveAt(curve).name();
}

void Trend::setCurveName(int curve, const std::string& value) {
    curveAt(curve).setName(value);
    m_curveNamed[static_cast<std::size_t>(curve)] = true;
    redraw();
}

std::int32_t Trend::curveColor(int curve) const {
    return curveAt(curve).color();
}

void Trend::setCurveColor(int curve, std::int32_t value) {
    curveAt(curve).setColor(value);
    redraw();
}

double Trend::curveTime(int curve) const {
    return curveAt(curve).latestTime();
}

void Trend::setCurveTime(int curve, double time) {
    curveAt(curve).record(time);
    follow(time);
    redraw();
}

double Trend::curveValue(int curve) const {
    return curveAt(curve).latestValue();
}

void Trend::setCurveValue(int curve, double value) {
    curveAt(curve).setLatestValue(value);
}

std::int32_t Trend::curveState(int curve) const {
    return curveAt(curve).latestState();
}

void Trend::setCurveState(int curve, std::int32_t value) {
    curveAt(curve).setLatestState(value);
}

std::int32_t Trend::curveScale(int curve) const {
    return curveAt(curve).scale();
}

void Trend::setCurveScale(int curve, std::int32_t value) {
    if (value < 0 || value > kScales)
        throw ComError(kInvalidProcedureCall, "Trend",
                       "no value scale " + std::to_string(value) + " for curve " +
                           std::to_string(curve));
    curveAt(curve).setScale(value);
    redraw();
}

std::int32_t Trend::curveNumber(int curve) const {
    return curveAt(curve).number();
}

void Trend::setCurveNumber(int curve, std::int32_t value) {
    curveAt(curve).setNumber(value);
    redraw();
}

void Trend::setPointCapacity(std::size_t capacity) {
    for (TrendCurve& curve : m_curves)
        curve.setCapacity(capacity);
    redraw();
}

QRect Trend::plotArea(const QRect& area) const {
    return TrendLayout(*this, area, font()).plot;
}

QPoint Trend::mapToArea(const QRect& area, int scale, double time, double value) const {
    scaleAt(scale);
    const TrendLayout layout(*this, area, font());
    return QPoint(layout.x(time), layout.y(scale, value));
}

void Trend::follow(double time) {
    // The newest point stays at the right edge; the shown span is kept.
    if (!m_following || !(time > m_xMax))
        return;
    const double span = m_xMax > m_xMin ? m_xMax - m_xMin : kDefaultSpan;
    m_xMax = time;
    m_xMin = time - span;
}

void Trend::paintEvent(QPaintEvent*) {
    if (!m_lockUpdate || m_frame.size() != size() * devicePixelRatio()) {
        m_frame = QPixmap(size() * devicePixelRatio());
        m_frame.setDevicePixelRatio(devicePixelRatio());
        QPainter painter(&m_frame);
        drawIn(painter, rect(), /*background=*/true, /*parts=*/3, /*onScreen=*/true);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_frame);
}

void Trend::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const TrendLayout layout(*this, rect(), font());
    for (const auto& button : layout.curveButtons)
        if (button.rect.contains(at)) {
            TrendCurve& curve = m_curves[static_cast<std::size_t>(button.curve)];
            curve.setUserHidden(!curve.userHidden());
            redraw();
            return;
        }
    if (layout.followButton.contains(at)) {
        m_following = !m_following;
        follow(XScDataRangeMax());
        redraw();
        return;
    }
    if (layout.plot.contains(at))
        m_pressedAt = at;
}

void Trend::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressedAt || !m_zoomEnabled || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->setGeometry(QRect(*m_pressedAt, event->position().toPoint()).normalized());
    m_band->show();
}

void Trend::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressedAt)
        return;
    const QRect band = QRect(*m_pressedAt, event->position().toPoint()).normalized();
    m_pressedAt.reset();
    if (m_band)
        m_band->hide();
    if (m_zoomEnabled && band.width() >= kLeastBand && band.height() >= kLeastBand) {
        zoomTo(band);
        return;
    }
    if (m_ruler) {
        const TrendLayout layout(*this, rect(), font());
        m_rulerTime = layout.timeAt(band.center().x());
        redraw();
    }
}

void Trend::zoomTo(const QRect& band) {
    const TrendLayout layout(*this, rect(), font());
    const QRect inside = band.intersected(layout.plot);
    if (inside.width() < kLeastBand || inside.height() < kLeastBand)
        return;
    // The user looks at the past now: the time axis no longer follows new points.
    m_following = false;
    m_xMin = layout.timeAt(inside.left());
    m_xMax = layout.timeAt(inside.right());
    for (int scale = 1; scale <= kScales; ++scale) {
        if (!scaleInUse(scale))
            continue;
        ScaleSettings& settings = m_scales[static_cast<std::size_t>(scale - 1)];
        settings.shownMin = layout.valueAt(scale, inside.bottom());
        settings.shownMax = layout.valueAt(scale, inside.top());
    }
    redraw();
}

void Trend::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const TrendLayout layout(*this, rect(), font());
    if (const auto scale = layout.scaleColumnAt(at)) {
        if (m_dockingScales) {
            ScaleSettings& settings = m_scales[static_cast<std::size_t>(*scale - 1)];
            settings.onRight = !settings.onRight;
            redraw();
        }
        return;
    }
    if (m_userDialogEnabled && layout.plot.contains(at)) {
        m_pressedAt.reset();
        trapErrors([&] { showSettingsDialog(); },
                   [](const ComError& error) {
                       qWarning("trend settings dialog failed: %s", error.what());
                   });
    }
}

} // namespace ctrl
