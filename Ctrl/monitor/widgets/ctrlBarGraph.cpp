#include "Ctrl/monitor/widgets/ctrlBarGraph.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/chart/Scale.h"
#include "Ctrl/monitor/modRangeCalc.h"
#include "Ctrl/monitor/widgets/ClockSeconds.h"
#include "Ctrl/monitor/widgets/MarkerPictures.h"
#include "Ctrl/monitor/widgets/ctrlBar.h"
#include "Ctrl/monitor/widgets/ctrlBarGraphEvents.h"
#include "Ctrl/monitor/widgets/ctrlIndicator.h"
#include "Ctrl/monitor/widgets/ctrlSlider.h"
#include "Ctrl/monitor/widgets/ctrlSliderEvents.h"
#include "platform/com/ClassRegistry.h"
#include "platform/format/DisplayPattern.h"
#include "platform/ui/PixelLines.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlBarGraph::ProgID),
                                              platform::com::factoryOf<ctrlBarGraph>());

constexpr int kLeastWidth = 70;
constexpr double kDesignWidth = 300;
constexpr double kLeastMarkerFactor = 0.8; // below it (240 pixels) there is no room for markers
constexpr std::int64_t kWindowSeconds = 300;
constexpr int kMarkerHalf = 6;

int evenRound(double value) {
    return static_cast<int>(platform::com::roundHalfEven(value));
}

int wholePart(double value) {
    return static_cast<int>(std::floor(value));
}

/// log10 as the ratio of natural logarithms, as every range computation of the views takes it.
double log10Of(double value) {
    return std::log(value) / std::log(10.0);
}

QWidget* rangeLine(QWidget* parent, const char* name, std::int32_t color) {
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, OleColor::toQColor(color));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    line->hide();
    return line;
}

/// The four markers: their names, and the picture each shows.
const struct {
    int marker;
    const char* name;
    QColor fill;
    bool plus;
} kMarkers[] = {
    {0, "ImgTempMin", MarkerPictures::kCyan, false},
    {1, "ImgTempMax", MarkerPictures::kCyan, true},
    {2, "ImgFullMin", MarkerPictures::kYellow, false},
    {3, "ImgFullMax", MarkerPictures::kYellow, true},
};

} // namespace

/// Passes the slider's event to the bar graph, which owns it and outlives the slider's use of
/// it.
class ctrlBarGraph::SliderEvents final : public ctrlSliderEvents {
public:
    explicit SliderEvents(ctrlBarGraph& graph) : m_graph(graph) {}
    void ValueChanged(double Value) override { m_graph.sliderValueChanged(Value); }

private:
    ctrlBarGraph& m_graph;
};

ctrlBarGraph::ctrlBarGraph()
    : m_client(new QWidget(window())), m_controls(*m_client, platform::ui::ScaleMode::Pixels),
      m_sliderEvents(std::make_shared<SliderEvents>(*this)) {
    m_client->setObjectName("client");
    m_scale = new Scale(m_client);
    m_scale->setObjectName("DScale");
    QObject::connect(m_scale, &Scale::rangeChanged, m_scale, [this] {
        trapErrors(
            [&] { SyncRangeFromScale(); },
            [](const ComError& e) { qWarning("bar graph range change failed: %s", e.what()); });
    });
    m_lnRangeTemp = rangeLine(m_client, "lnRangeTemp", OleColor::kCyan);
    m_lnRangeFull = rangeLine(m_client, "lnRangeFull", OleColor::kYellow);

    m_barHost = &m_controls.Add(ctrlBar::ProgID, "ctrlBar");
    m_bar = std::dynamic_pointer_cast<ctrlBar>(m_barHost->Object());
    m_bar->SetBorderStyle(2);
    m_barHost->SetVisible(true);
    m_barHost->ZOrder(0);

    m_sliderHost = &m_controls.Add(ctrlSlider::ProgID, "ctrlSlider");
    m_slider = std::dynamic_pointer_cast<ctrlSlider>(m_sliderHost->Object());
    m_slider->setSink(m_sliderEvents);
    m_sliderHost->SetVisible(true);
    m_sliderHost->ZOrder(0);

    for (const auto& entry : kMarkers) {
        platform::ui::Extender& host = m_controls.Add(ctrlIndicator::ProgID, entry.name);
        host.SetVisible(false);
        host.ZOrder(0);
        m_markers[entry.marker] = &host;
    }
    drawMarkers();

    SyncRangeFromScale();
    m_sliderHost->SetVisible(false);
    m_sliderVisible = false;
    m_samples.clear();
}

ctrlBarGraph::~ctrlBarGraph() = default;

void ctrlBarGraph::SetBorderStyle(std::int32_t value) {
    m_borderStyle = value == 0 ? 0 : 1;
    layout();
    if (QWidget* surface = window())
        surface->update();
}

void ctrlBarGraph::SetRange(double min, double max) {
    double a = min;
    double b = max;
    if (a > b)
        std::swap(a, b);
    // Equal bounds show nothing; an infinite bound cannot be shown either.
    if (!(a < b) || !std::isfinite(a) || !std::isfinite(b))
        return;
    const double e = std::floor(log10Of(b - a) - 4);
    double c = (a + b) / 2;
    if (c == 0)
        c = b;
    // The power of ten nearest to the centre, with the centre's sign: a range around a
    // negative centre gets its room for zooming there too.
    c = std::copysign(std::pow(10.0, std::floor(log10Of(std::fabs(c)) + 0.5)), c);
    const double room = std::pow(10.0, e + 8);
    m_scale->SetRangeMax(c + room);
    m_scale->SetRangeMin(c - room);
    m_scale->SetRangeRes(std::pow(10.0, e));
    m_scale->SetActualRangeMax(b);
    m_scale->SetActualRangeMin(a);
    SyncRangeFromScale();
}

void ctrlBarGraph::GetRange(double& min, double& max) const {
    min = m_scale->ActualRangeMin();
    max = m_scale->ActualRangeMax();
}

double ctrlBarGraph::Value() const {
    return m_bar->Value();
}

void ctrlBarGraph::SetValue(double value) {
    m_bar->SetValue(value);
    if (!modRangeCalc::IsNotFinite(value))
        AddIndicatorValue(value);
}

bool ctrlBarGraph::HasValue() const {
    return m_bar->HasValue();
}

void ctrlBarGraph::ClearValue() {
    m_bar->ClearValue();
}

void ctrlBarGraph::SetValueFormat(const std::string& pattern) {
    m_bar->SetAutoCalcFormat(pattern.empty());
    m_bar->SetCurrentFormat(pattern);
}

void ctrlBarGraph::SetLargestSizeFactor(double factor) {
    if (!(factor > 0) || factor == m_largestSizeFactor)
        return;
    m_largestSizeFactor = factor;
    layout();
}

void ctrlBarGraph::SetLabel(const std::string& value) {
    m_label = value;
    UpdateScaleCaption();
}

void ctrlBarGraph::SetUnit(const std::string& value) {
    m_unit = value;
    UpdateScaleCaption();
}

void ctrlBarGraph::SetSliderVisible(bool value) {
    m_sliderVisible = value;
    m_sliderHost->SetVisible(value);
    layout();
}

bool ctrlBarGraph::SliderEnabled() {
    return m_slider->SliderEnabled();
}

void ctrlBarGraph::SetSliderEnabled(bool value) {
    m_slider->SetSliderEnabled(value);
}

void ctrlBarGraph::SetSliderValue(double& value) {
    m_slider->SetValue(value);
}

std::int32_t ctrlBarGraph::BarColor() const {
    return m_bar->BarColor();
}

void ctrlBarGraph::SetBarColor(std::int32_t value) {
    m_bar->SetBarColor(value);
}

double ctrlBarGraph::SliderValue() const {
    return m_slider->Value();
}

void ctrlBarGraph::LetSliderValue(double value) {
    m_slider->LetValue(value);
}

bool ctrlBarGraph::ScaleInteractive() const {
    return m_scale->Interactive();
}

void ctrlBarGraph::SetScaleInteractive(bool value) {
    m_scale->SetInteractive(value);
}

void ctrlBarGraph::SetIndicatorsVisible(bool value) {
    m_indicatorsVisible = value;
    m_started = false;
    hideIndicators();
    layout();
}

void ctrlBarGraph::setSink(std::weak_ptr<ctrlBarGraphEvents> sink) {
    m_sink = std::move(sink);
}

void ctrlBarGraph::sliderValueChanged(double value) {
    if (const auto sink = m_sink.lock())
        sink->SliderValueChange(value);
}

void ctrlBarGraph::UpdateScaleCaption() {
    m_scale->SetCaption(m_unit.empty() ? m_label : m_label + " [" + m_unit + "]");
}

void ctrlBarGraph::SyncRangeFromScale() {
    m_bar->SetMaxValue(m_scale->ActualRangeMax());
    m_bar->SetMinValue(m_scale->ActualRangeMin());
    m_slider->SetActualRange(m_scale->ActualRangeMin(), m_scale->ActualRangeMax());
    m_slider->SetRange(m_scale->RangeMin(), m_scale->RangeMax(), m_scale->RangeRes());
    UpdateIndicators();
}

void ctrlBarGraph::AddIndicatorValue(double v) {
    if (!m_indicatorsVisible)
        return;
    if (!m_started) {
        m_fullMin = m_fullMax = v;
        m_started = true;
        m_samples.clear();
    }
    const std::int64_t now = clockSeconds();
    m_samples.emplace_back(now, v);
    if (!(v >= m_fullMin))
        m_fullMin = v;
    if (v > m_fullMax)
        m_fullMax = v;
    while (!m_samples.empty() && now - m_samples.front().first > kWindowSeconds)
        m_samples.pop_front();
    if (!m_samples.empty()) {
        m_windowMin = m_windowMax = m_samples.front().second;
        for (const auto& [second, value] : m_samples) {
            if (!(value >= m_windowMin))
                m_windowMin = value;
            if (value > m_windowMax)
                m_windowMax = value;
        }
    }
    UpdateIndicators();
}

void ctrlBarGraph::hideIndicators() {
    for (platform::ui::Extender* marker : m_markers)
        marker->SetVisible(false);
    m_lnRangeTemp->hide();
    m_lnRangeFull->hide();
}

bool ctrlBarGraph::placePair(Marker low, Marker high, QWidget& line, double lowValue,
                             double highValue, int top, int lineTop) {
    double lowX = 0;
    double highX = 0;
    double row = 0;
    if (!m_scale->valueToPixel(lowValue, lowX, row) ||
        !m_scale->valueToPixel(highValue, highX, row)) {
        m_markers[low]->SetVisible(false);
        m_markers[high]->SetVisible(false);
        line.hide();
        return false;
    }
    const int width = m_client->width();
    int lefts[2] = {};
    const std::pair<Marker, double> pair[] = {{low, lowX}, {high, highX}};
    for (int k = 0; k < 2; ++k) {
        const auto [marker, position] = pair[k];
        // A marker stays whole inside the control: one for a value beyond the shown range
        // stands at that edge.
        const int x = std::clamp(evenRound(m_scale->x() + position - kMarkerHalf), 0,
                                 std::max(0, width - MarkerPictures::kSize));
        m_markers[marker]->Move(x, top);
        m_markers[marker]->SetVisible(true);
        m_markers[marker]->SetToolTipText(
            platform::format::formatPattern(k == 0 ? lowValue : highValue, m_bar->CurrentFormat()));
        lefts[k] = x;
    }
    const int from = std::min(lefts[0], lefts[1]) + kMarkerHalf;
    const int to = std::max(lefts[0], lefts[1]) + kMarkerHalf;
    line.setGeometry(from, lineTop, to - from + 1, 1);
    line.show();
    return true;
}

void ctrlBarGraph::UpdateIndicators() {
    if (!m_indicatorsVisible || !m_started)
        return;
    const int top = m_sliderVisible ? evenRound(m_sliderHost->Height()) : 0;
    if (m_sizeFactor < kLeastMarkerFactor) {
        hideIndicators();
        return;
    }
    placePair(ImgTempMin, ImgTempMax, *m_lnRangeTemp, m_windowMin, m_windowMax, top, top + 4);
    placePair(ImgFullMin, ImgFullMax, *m_lnRangeFull, m_fullMin, m_fullMax, top, top + 1);
}

void ctrlBarGraph::onResize() {
    layout();
}

void ctrlBarGraph::drawMarkers() {
    const qreal ratio = window() ? window()->devicePixelRatioF() : 1;
    for (const auto& entry : kMarkers) {
        const auto indicator =
            std::dynamic_pointer_cast<ctrlIndicator>(m_markers[entry.marker]->Object());
        indicator->SetPicture(MarkerPictures::marker(entry.fill, entry.plus, ratio));
        indicator->SetMaskColor(MarkerPictures::kMaskColor);
    }
}

bool ctrlBarGraph::onEvent(QEvent& event) {
    if (event.type() == QEvent::ScreenChangeInternal)
        drawMarkers();
    return false;
}

void ctrlBarGraph::onPaint(QPainter& painter) {
    if (m_borderStyle == 0)
        return;
    platform::ui::PixelLines::outline(painter, window()->rect(),
                                      window()->palette().color(QPalette::WindowText));
}

int ctrlBarGraph::markerStrip(double f, double h) const {
    if (m_indicatorsVisible && f >= kLeastMarkerFactor)
        return std::max(17 - wholePart(18 * h / 3 + 0.5), 6);
    return 2;
}

int ctrlBarGraph::barInset() const {
    return (m_borderStyle == 0 ? 0 : 1) + static_cast<int>(m_barHost->Left());
}

int ctrlBarGraph::heightFor(int width, double factor) const {
    const int border = m_borderStyle == 0 ? 0 : 1;
    const double f = std::max(width - 2 * border, kLeastWidth) / kDesignWidth;
    const double h = std::min(f, factor);
    const int slider = m_sliderVisible ? static_cast<int>(m_sliderHost->Height()) : 0;
    return evenRound(55 * h + 0.5) + slider + markerStrip(f, h) + 2 * border;
}

void ctrlBarGraph::layout() {
    QWidget* surface = window();
    if (m_layingOut || !surface)
        return;
    // The control sets its own size below; the resize that causes must not lay it out again
    // halfway.
    m_layingOut = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_layingOut};
    const int border = m_borderStyle == 0 ? 0 : 1;
    if (surface->width() - 2 * border < kLeastWidth)
        surface->resize(kLeastWidth + 2 * border, surface->height());
    const int W = surface->width() - 2 * border;
    const double f = W / kDesignWidth;
    m_sizeFactor = f;
    // Heights and fonts follow the width up to the largest size factor.
    const double h = std::min(f, m_largestSizeFactor);
    int s = 0;
    if (m_sliderVisible) {
        // The slider settles at its own height when it handles the resize, which Qt holds
        // back while the slider is not shown yet: it is given that height here, or the bar
        // would be placed under a slider that grows over it later.
        m_sliderHost->Move(0, 0, W, ctrlSlider::kHeight);
        s = static_cast<int>(m_sliderHost->Height());
    }
    const int H = heightFor(W + 2 * border, m_largestSizeFactor) - 2 * border;
    if (surface->height() - 2 * border != H)
        surface->resize(surface->width(), H + 2 * border);
    m_client->setGeometry(border, border, W, H);

    const int i = markerStrip(f, h);
    const int b = wholePart(17 * h + 0.5);
    const int m = m_sliderVisible ? m_slider->GetMargin() : wholePart(20 * f + 0.5);
    m_scale->setGeometry(0, s + i + 2 + b, W, H - (i + 2 + b + s));
    m_barHost->Move(m - 2, s + i, W - 2 * (m - 2), b);
    m_scale->SetMarginLow(m);
    m_scale->SetMarginHeight(m);
    QFont font = m_scale->Font();
    font.setPointSizeF(8 * h);
    m_scale->SetFont(font);
    m_scale->SetTicksHeight(wholePart(10 * h + 0.5));
    UpdateIndicators();
}

} // namespace ctrl
